#!/usr/bin/env bash
# One entry point for players and developers: installs what is missing, builds, then plays or tests.
#   ./couchside.sh play [game options]   open the game (headless when there is no display)
#   ./couchside.sh test                  build and run every test
#   ./couchside.sh setup                 install the Debian packages only
#   ./couchside.sh build [preset]        configure and build (default preset: release)
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libepoxy-dev libglm-dev nlohmann-json3-dev libsqlite3-dev sqlite3
  libbullet-dev librecast-dev libstb-dev libimgui-dev libspdlog-dev libfmt-dev
  libfreetype-dev fonts-dejavu-core fonts-noto-color-emoji libgtest-dev libgmock-dev
  libbenchmark-dev valgrind xvfb xauth libgl1-mesa-dri
  clang-14 libclang-rt-14-dev clang-tidy
)

setup() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {
  local preset=${1:-release}
  [ $# -gt 0 ] && shift
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" "$@"
}

cmd=${1:-play}
[ $# -gt 0 ] && shift
case "$cmd" in
  setup) setup ;;
  build) setup; build "${1:-release}" ;;
  play)
    setup; build release --target couchside
    exec ./build/release/src/app/couchside "$@"
    ;;
  test)
    setup; build debug
    ctest --preset debug "$@"
    ;;
  *) echo "usage: $0 play|test|setup|build [preset]" >&2; exit 2 ;;
esac
