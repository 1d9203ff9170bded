# Proves LayerCheck.cmake can fail: plants includes that cross the layers in a scratch tree and
# expects each to be named, while the allowed includes beside them pass.
#   cmake -DCHECK=<LayerCheck.cmake> -DWORK_DIR=<scratch dir> -P LayerCheckPlanted.cmake

set(root "${WORK_DIR}/planted")
file(REMOVE_RECURSE "${root}")
function(plant path text)
  file(WRITE "${root}/${path}" "#pragma once\n${text}\n")
endfunction()

# Allowed: downwards, within the clinic's folders, and each library in its own folder.
plant(data/Reader.hpp "#include \"platform/scene/World.hpp\"\n#include <vector>")
plant(clinic/Desk.cpp "#include \"patients/Chart.hpp\"\n#include \"data/Reader.hpp\"")
plant(kit/Runner.cpp "#include \"data/Reader.hpp\"\n#include \"platform/ui/Ui.hpp\"")
plant(platform/physics/Body.cpp "#include <btBulletDynamicsCommon.h>")
plant(render/Window.cpp "#include <SDL.h>\n#include \"clinic/Desk.hpp\"")

execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_ROOT=${root} -P "${CHECK}"
                RESULT_VARIABLE clean_rc OUTPUT_VARIABLE clean_out ERROR_VARIABLE clean_out)
if(NOT clean_rc EQUAL 0)
  message(FATAL_ERROR "allowed includes were refused:\n${clean_out}")
endif()

# Forbidden: one of each kind.
set(planted
  "kit/Planted.hpp" "#include \"clinic/GameManager.hpp\"" "kit/ may not include \"clinic/GameManager.hpp\""
  "clinic/Planted.cpp" "#include \"kit/Runner.hpp\"" "clinic/ may not include \"kit/Runner.hpp\""
  "platform/scene/Planted.cpp" "#include \"data/SceneLoader.hpp\"" "platform/ may not include \"data/SceneLoader.hpp\""
  "data/Planted.cpp" "  #  include \"therapists/PlayerDisplay.hpp\"" "data/ may not include \"therapists/PlayerDisplay.hpp\""
  "patients/Planted.cpp" "#include <SDL.h>" "includes <SDL.h>, but SDL and GL headers belong"
  "buildout/Planted.cpp" "#include <sqlite3.h>" "includes <sqlite3.h>, but SQLite headers belong"
  "platform/prefs/Planted.cpp" "#include <btBulletCollisionCommon.h>" "includes <btBulletCollisionCommon.h>, but Bullet headers belong"
  "therapists/Planted.cpp" "#include <DetourCrowd.h>" "includes <DetourCrowd.h>, but Recast and Detour headers belong"
  "tutorial/Planted.cpp" "#include \"../kit/Runner.hpp\"" "by a relative path")
list(LENGTH planted n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 3)
  math(EXPR j "${i} + 1")
  list(GET planted ${i} path)
  list(GET planted ${j} text)
  plant("${path}" "${text}")
endforeach()

execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_ROOT=${root} -P "${CHECK}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with planted includes:\n${out}")
endif()
foreach(i RANGE 0 ${last} 3)
  math(EXPR k "${i} + 2")
  list(GET planted ${i} path)
  list(GET planted ${k} expected)
  string(FIND "${out}" "${path}: " at_file)
  string(FIND "${out}" "${expected}" at_text)
  if(at_file LESS 0 OR at_text LESS 0)
    message(FATAL_ERROR "the check did not name ${path} (${expected}):\n${out}")
  endif()
endforeach()
foreach(fine data/Reader.hpp clinic/Desk.cpp kit/Runner.cpp platform/physics/Body.cpp render/Window.cpp)
  string(FIND "${out}" "${fine}:" at)
  if(at GREATER_EQUAL 0)
    message(FATAL_ERROR "the check blamed the allowed ${fine}:\n${out}")
  endif()
endforeach()
message(STATUS "every planted include was caught")
