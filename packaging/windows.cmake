# The Windows program as a person gets it: an installer (NSIS) and a portable ZIP archive, both made by
# `cpack` in the windows build, both holding the two programs, the licence and the README. The installer
# is the project's own script, nsis/NSIS.template.in (cpack fills in the settings below): it puts them in
# Program Files\Zifferon, adds a Start-menu shortcut and an uninstaller that Add/Remove Programs lists,
# and takes /S for a silent install and uninstall. Only Windows builds include this file.
if(NOT WIN32)
  return()
endif()

foreach(program zifferon zifferon-keys)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION .)
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
if(NOT ZIFFERON_PACKAGING)
  return()
endif()

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME Zifferon)
set(CPACK_PACKAGE_VENDOR "The Zifferon developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME zifferon-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Zifferon)
# One key for every version, so a newer installer finds and replaces what an older one registered.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Zifferon)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_NSIS_PACKAGE_NAME Zifferon)
set(CPACK_NSIS_DISPLAY_NAME Zifferon)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/zifferon.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/zifferon.ico)
set(CPACK_NSIS_URL_INFO_ABOUT https://github.com/zifferon/zifferon)
# A 64-bit installer (the script's Target) for a 64-bit program: it writes to Program Files, not Program
# Files (x86), and to the registry's own 64-bit view, where Add/Remove Programs looks for 64-bit programs.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# cpack takes NSIS.template.in from here in place of its own.
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/nsis)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
include(CPack)
