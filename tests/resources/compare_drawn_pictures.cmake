# Runs draw_pictures into a fresh directory and checks that each picture it writes equals, byte for byte,
# the one committed in resources/.  Usage: cmake -DTOOL= -DOUT= -DCOMMITTED= -P compare_drawn_pictures.cmake
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND "${TOOL}" "${OUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "draw_pictures failed: ${status}")
endif()
set(differ)
foreach(name face.bmp glyphs.bmp lamps.bmp zifferon.ico)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}/${name}" "${COMMITTED}/${name}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(APPEND differ ${name})
  endif()
endforeach()
if(differ)
  message(FATAL_ERROR "Not what draw_pictures makes: ${differ}. Redraw them with the redraw_pictures target.")
endif()
