# Run first by `cmake --install`: notes in ZIFFERON_INSTALL_FOLDERS each folder on the way to the install's
# destination folders (ZIFFERON_DESTINATION_FOLDERS, under the prefix) that does not exist yet, for the
# uninstall target to remove once it is empty. An install of one component, as cpack's, notes nothing: it
# writes no install_manifest.txt either.
if(DEFINED CMAKE_INSTALL_COMPONENT)
  return()
endif()
set(made)
if(EXISTS "${ZIFFERON_INSTALL_FOLDERS}")
  file(STRINGS "${ZIFFERON_INSTALL_FOLDERS}" made)
endif()
foreach(folder IN LISTS ZIFFERON_DESTINATION_FOLDERS)
  set(path "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${folder}")
  while(NOT EXISTS "${path}" AND NOT path STREQUAL "/" AND NOT path STREQUAL "")
    list(APPEND made "${path}")
    get_filename_component(path "${path}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
list(JOIN made "\n" text)
file(WRITE "${ZIFFERON_INSTALL_FOLDERS}" "${text}\n")
