# Writes a C++ source that defines one EmbeddedFile holding the bytes of a file. With ICON_SIZES (pixel sizes
# with commas between) the file is an icon file, of which only the images of those sizes are kept, so that
# the program carries no image it never decodes.
# Usage: cmake -DINPUT=<file> -DOUTPUT=<source> -DSYMBOL=<name> [-DICON_SIZES=16,32] -P embed_file.cmake
file(READ "${INPUT}" hex HEX)

# The little-endian number of count bytes at byte offset at of the hex text.
function(read_number hex at count out)
  set(value 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last} 0 -1)
    math(EXPR position "(${at} + ${i}) * 2")
    string(SUBSTRING "${hex}" ${position} 2 byte)
    math(EXPR value "${value} * 256 + 0x${byte}")
  endforeach()
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# value as count little-endian bytes of hex text.
function(number_hex value count out)
  set(text "")
  foreach(i RANGE 1 ${count})
    math(EXPR byte "${value} % 256" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR value "${value} / 256")
    string(REPLACE "0x" "" byte "${byte}")
    string(LENGTH "${byte}" length)
    if(length EQUAL 1)
      set(byte "0${byte}")
    endif()
    string(APPEND text "${byte}")
  endforeach()
  set(${out} ${text} PARENT_SCOPE)
endfunction()

# An icon file is a 6-byte header (its image count at byte 4), a 16-byte entry for each image (its width at
# byte 0, 0 for 256; its byte count at 8 and its offset in the file at 12) and the images.
if(DEFINED ICON_SIZES)
  string(REPLACE "," ";" sizes "${ICON_SIZES}")
  string(LENGTH "${hex}" file_size)
  math(EXPR file_size "${file_size} / 2")
  read_number("${hex}" 4 2 images)
  list(LENGTH sizes kept)
  math(EXPR at "6 + 16 * ${kept}")
  string(SUBSTRING "${hex}" 0 8 header)
  number_hex(${kept} 2 kept_hex)
  set(entries "")
  set(pictures "")
  foreach(size IN LISTS sizes)
    set(found FALSE)
    math(EXPR last "${images} - 1")
    foreach(i RANGE ${last})
      math(EXPR entry "6 + 16 * ${i}")
      read_number("${hex}" ${entry} 1 width)
      if(width EQUAL 0)
        set(width 256)
      endif()
      if(NOT width EQUAL size OR found)
        continue()
      endif()
      set(found TRUE)
      math(EXPR field "${entry} + 8")
      read_number("${hex}" ${field} 4 bytes)
      math(EXPR field "${entry} + 12")
      read_number("${hex}" ${field} 4 offset)
      math(EXPR end "${offset} + ${bytes}")
      if(end GREATER file_size)
        message(FATAL_ERROR "${INPUT}: its ${size} x ${size} image goes past the end of the file")
      endif()
      math(EXPR start "${entry} * 2")
      string(SUBSTRING "${hex}" ${start} 16 kept_fields)
      number_hex(${bytes} 4 bytes_hex)
      number_hex(${at} 4 at_hex)
      string(APPEND entries "${kept_fields}${bytes_hex}${at_hex}")
      math(EXPR start "${offset} * 2")
      math(EXPR length "${bytes} * 2")
      string(SUBSTRING "${hex}" ${start} ${length} picture)
      string(APPEND pictures "${picture}")
      math(EXPR at "${at} + ${bytes}")
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "${INPUT} has no ${size} x ${size} image")
    endif()
  endforeach()
  set(hex "${header}${kept_hex}${entries}${pictures}")
endif()

string(REGEX REPLACE "(................................)" "\\1\n" hex "${hex}")  # 16 bytes a line
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp" "// Made from ${name} by embed_file.cmake.
#include \"embedded_resources.h\"

namespace zifferon {
namespace {
const unsigned char BYTES[] = {
${bytes}
};
}  // namespace

const EmbeddedFile ${SYMBOL} = {BYTES, sizeof BYTES};

}  // namespace zifferon
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
