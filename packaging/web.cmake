# The page as a person gets it: `cpack` in the web build makes zifferon-web-<version>.zip, which holds the
# static folder zifferon-web-<version>/ (unpacked on any static host, it is the whole app) and the single
# file zifferon.html beside it. Only the web build includes this file.
if(NOT ZIFFERON_WEB)
  return()
endif()

install(DIRECTORY ${ZIFFERON_WEB_FOLDER}/ DESTINATION zifferon-web-${PROJECT_VERSION})
install(FILES ${ZIFFERON_WEB_SINGLE_FILE} DESTINATION .)
if(NOT ZIFFERON_PACKAGING)
  return()
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zifferon-web)
set(CPACK_PACKAGE_VENDOR "The Zifferon developers")
set(CPACK_PACKAGE_FILE_NAME zifferon-web-${PROJECT_VERSION})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
include(CPack)
