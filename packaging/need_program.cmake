# A tool beyond the compiler, looked up on PATH alone when the step that needs it runs (an icon, cpack, the
# screenshot), not at configure: a build that never makes a package needs none of the package tools. When
# it is missing the step stops, naming the Debian package that has it.
#
# zifferon_need_program(WHAT PROGRAM PACKAGE): stops with "WHAT needs PROGRAM (Debian package PACKAGE ...)".
# As a script: cmake -DWHAT=... -DPROGRAM=... -DPACKAGE=... -P need_program.cmake
function(zifferon_need_program what program package)
  find_program(found ${program} NO_CACHE NO_CMAKE_PATH NO_CMAKE_ENVIRONMENT_PATH NO_CMAKE_SYSTEM_PATH)
  if(NOT found)
    message(FATAL_ERROR "${what} needs ${program} (Debian package ${package}; tools/install-deps package "
                        "installs what packaging needs)")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  zifferon_need_program("${WHAT}" "${PROGRAM}" "${PACKAGE}")
endif()
