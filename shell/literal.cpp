#include "literal.h"

namespace zifferon {

void cleanLiteral(const char* text, std::array<char, CLIP_SIZE>& out) {
    // Every comma on the display is a grouping comma: the comma key only marks the entry, the shown line
    // is formatted afresh.
    std::size_t length = 0;
    for (const char* p = text; *p != '\0' && length < CLIP_SIZE - 1; ++p) {
        if (*p != ',') out[length++] = *p;
    }
    out[length] = '\0';
}

}  // namespace zifferon
