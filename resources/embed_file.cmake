# Writes a C++ source that defines one EmbeddedFile holding the bytes of a file.
# Usage: cmake -DINPUT=<file> -DOUTPUT=<source> -DSYMBOL=<name> -P embed_file.cmake
file(READ "${INPUT}" hex HEX)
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
