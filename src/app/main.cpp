// couchside: the game. A window when a display is there, or headless for tests and replays.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include <nlohmann/json.hpp>

#include "app/CommandLine.hpp"
#include "app/GameTypes.hpp"
#include "bot/Autoplayer.hpp"
#include "bot/Timeline.hpp"
#include "clinic/LevelManager.hpp"
#include "data/ContentLibrary.hpp"
#include "data/StateDump.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/input/InputScript.hpp"
#include "platform/runtime/HeadlessRunner.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/services/Log.hpp"
#include "platform/services/Time.hpp"
#include "render/GameWindow.hpp"
#include "render/SpriteCache.hpp"

namespace fs = std::filesystem;
using namespace cs;

namespace {

// Without a display the game plays itself for a few minutes and prints how it went.
constexpr double kFallbackSeconds = 180.0;

bool IsContentDir(const fs::path& dir) {
    std::error_code ec;
    return fs::is_directory(dir / "clinic", ec);
}

/// The first folder holding content/clinic/, searching upward from `start`.
std::optional<fs::path> SearchUpward(fs::path start) {
    std::error_code ec;
    start = fs::weakly_canonical(start, ec);
    for (fs::path dir = start; !dir.empty(); dir = dir.parent_path()) {
        if (IsContentDir(dir / "content")) return dir / "content";
        if (dir == dir.parent_path()) break;
    }
    return std::nullopt;
}

std::optional<fs::path> FindContentDir(const Args& args, std::string& error) {
    if (args.contentDir) {
        if (IsContentDir(*args.contentDir)) return *args.contentDir;
        error = "--content " + args.contentDir->string() + ": no clinic/ folder in it";
        return std::nullopt;
    }
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        if (auto found = SearchUpward(exe.parent_path())) return found;
    if (auto found = SearchUpward(fs::current_path(ec))) return found;
    error =
        "cannot find the content folder (a content/ with clinic/ in it) above the "
        "executable or the working directory; pass --content DIR";
    return std::nullopt;
}

/// --scene as given; when a relative path names nothing from the working directory, the same
/// path inside the content folder ("runner/runner.scene.json") or beside it
/// ("content/runner/runner.scene.json"), so a scene of the game is found from anywhere, as the
/// content folder itself is.
fs::path ScenePath(const Args& args, const fs::path& contentDir) {
    if (!args.scene) return contentDir / "clinic" / "clinic.scene.json";
    const fs::path& given = *args.scene;
    std::error_code ec;
    if (given.is_absolute() || fs::exists(given, ec)) return given;
    for (const fs::path& base : {contentDir, contentDir.parent_path()})
        if (fs::is_regular_file(base / given, ec)) return base / given;
    return given;  // found nowhere: the loader names it as it was given
}

fs::path DefaultSaveDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return fs::path(xdg) / "couchside";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "couchside";
    return fs::path(".couchside");
}

bool WriteDump(const std::string& target, const nlohmann::json& dump) {
    // Stored keys come from outside the game and need not be UTF-8: shown with U+FFFD.
    const std::string text =
        dump.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (target == "-") {
        std::cout << text << std::flush;
        return true;
    }
    std::ofstream out(target);
    out << text;
    if (!out) {
        std::fprintf(stderr, "couchside: cannot write the state dump to %s\n", target.c_str());
        return false;
    }
    return true;
}

void PrintSummary(std::FILE* to, Runtime&, const HeadlessRunner::Result& result) {
    const LevelManager* lm = LevelManager::instance;
    std::fprintf(to, "couchside: %.2f s of game time in %llu frames%s\n", result.time,
                 static_cast<unsigned long long>(result.frames),
                 result.quitEarly ? " (quit early)" : "");
    if (lm) {
        std::fprintf(to, "  money %d$, patients in the clinic %zu, couches %zu\n", lm->money,
                     lm->patientList.size(), lm->CouchesList.size());
    } else {
        std::fprintf(to, "  no LevelManager in the scene\n");
    }
    std::fprintf(to, "  errors logged %zu, warnings %zu\n", Log::CountAtLeast(LogLevel::Error),
                 Log::CountAtLeast(LogLevel::Warning) - Log::CountAtLeast(LogLevel::Error));
}

/// After quitting: 0, or 3 with a message when progress was not saved.
int SaveStatus(Runtime& runtime) {
    const std::string problem = runtime.Prefs().SaveProblem();
    if (problem.empty()) return 0;
    std::fprintf(stderr, "couchside: progress was not saved (%s)\n", problem.c_str());
    return 3;
}

/// The script named by --input; false (with the message printed) when it cannot be read.
bool LoadScript(const Args& args, std::optional<InputScript>& script) {
    if (!args.inputScript) return true;
    std::string error;
    script = InputScript::Load(*args.inputScript, error);
    if (!script) std::fprintf(stderr, "couchside: %s\n", error.c_str());
    return script.has_value();
}

/// The autoplayer's closing line and timeline; false when the timeline cannot be written.
bool FinishBot(const Autoplayer& bot, const Args& args, double time) {
    bot.PrintSummary(time);
    if (!args.report) return true;
    std::string error;
    if (Timeline::Write(bot, *args.report, error)) return true;
    std::fprintf(stderr, "couchside: %s\n", error.c_str());
    return false;
}

int RunHeadless(Runtime& runtime, const Args& args, double seconds,
                std::optional<InputScript>& script, Autoplayer* bot) {
    InputSource* source = bot ? static_cast<InputSource*>(bot) : script ? &*script : nullptr;
    HeadlessRunner runner(runtime, {.seconds = seconds,
                                    .dt = args.dt,
                                    .dtMax = args.dtMax,
                                    .seed = args.seed,
                                    .input = source});
    const HeadlessRunner::Result result = runner.Run();
    bool ok = !bot || FinishBot(*bot, args, runtime.GetWorld().GetTime().time);
    if (args.dumpState) {
        nlohmann::json dump = StateDump::Objects(runtime.GetWorld());
        dump["time"] = runtime.GetWorld().GetTime().time;
        dump["frame"] = runtime.GetWorld().GetTime().frame;
        dump["money"] = LevelManager::instance ? nlohmann::json(LevelManager::instance->money)
                                               : nlohmann::json(nullptr);
        dump["prefs"] = StateDump::Prefs(runtime.Prefs());
        ok = WriteDump(*args.dumpState, dump) && ok;
    }
    // Keep standard output clean for a dump written there.
    PrintSummary(args.dumpState && *args.dumpState == "-" ? stderr : stdout, runtime, result);
    const int saved = SaveStatus(runtime);
    return !ok ? 1 : saved;
}

}  // namespace

int main(int argc, char** argv) {
    cs::RegisterGameTypes();
    std::string error;
    const std::optional<Args> parsed = ParseArgs(argc, argv, error);
    if (!parsed) {
        std::fprintf(stderr, "couchside: %s\n%.*s", error.c_str(), static_cast<int>(kUsage.size()),
                     kUsage.data());
        return 2;
    }
    const Args& args = *parsed;
    if (args.help) {
        std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
        return 0;
    }

    const std::optional<fs::path> contentDir = FindContentDir(args, error);
    if (!contentDir) {
        std::fprintf(stderr, "couchside: %s\n", error.c_str());
        return 1;
    }
    // A broken script is refused before the store is opened: nothing played, nothing saved.
    std::optional<InputScript> script;
    if (!LoadScript(args, script)) return 1;
    // Controllers are read by path when an animator first activates: from this same folder.
    AnimatorController::SetContentRoot(*contentDir);
    SpriteCache::SetContentRoot(*contentDir);  // pictures too: balloon tails are read from files
    const fs::path scene = ScenePath(args, *contentDir);
    const fs::path saveDir = args.saveDir ? *args.saveDir : DefaultSaveDir();
    std::error_code ec;
    fs::create_directories(saveDir, ec);
    if (ec) {
        std::fprintf(stderr, "couchside: cannot create the save folder %s: %s\n",
                     saveDir.string().c_str(), ec.message().c_str());
        return 1;
    }

    // Declared first so it goes last: components point at the assets it owns.
    std::optional<ContentLibrary> content;
    // The runtime logs its store's message itself, once.
    Runtime runtime(RuntimeOptions{.saveDir = saveDir, .seed = args.seed});
    if (runtime.SaveFolderInUse()) return 1;
    if (args.safeArea) {
        const auto& e = *args.safeArea;
        runtime.GetSafeArea().SetInsets({.top = e[0], .bottom = e[1], .left = e[2], .right = e[3]});
    }
    content.emplace(runtime.GetWorld(), *contentDir);
    content->ServeSceneLoads();  // a lobby loads its level while the game runs
    if (const LoadResult loaded = content->LoadScene(scene); !loaded) {
        std::fprintf(stderr, "couchside: %s\n", loaded.error.c_str());
        return 1;
    }

    // The autoplayer's log goes to standard output unless a state dump is written there.
    std::FILE* botLog = args.dumpState && *args.dumpState == "-" ? stderr : stdout;
    std::optional<Autoplayer> bot;
    if (args.bot) bot.emplace(botLog);
    if (args.headless)
        return RunHeadless(runtime, args, args.seconds, script, bot ? &*bot : nullptr);

    // A screenshot renders offscreen when there is no display.
    if (args.screenshot || DisplayAvailable()) {
        WindowOptions options;
        if (args.screenshot) options.screenshotPath = args.screenshot->string();
        options.frames = args.frames;
        options.width = args.window[0];
        options.height = args.window[1];
        options.platformSafeArea = !args.safeArea;
        if (script) options.script = &*script;
        if (bot) options.script = &*bot;
        int code = RunWindowed(runtime, options);
        runtime.Quit();  // idempotent: makes sure the position is saved and the store flushed
        if (bot && !FinishBot(*bot, args, runtime.GetWorld().GetTime().time) && code == 0) code = 1;
        const int saved = SaveStatus(runtime);
        return code != 0 ? code : saved;
    }
    // No display: a replayed script runs as it would in the window; otherwise the autoplayer
    // plays, so there is something to see in the log.
    if (!script && !bot) bot.emplace(botLog);
    std::fprintf(stderr, "couchside: no display; %s headless for %.0f s of game time instead\n",
                 script ? "replaying the script" : "the autoplayer plays", kFallbackSeconds);
    return RunHeadless(runtime, args, kFallbackSeconds, script, bot ? &*bot : nullptr);
}
