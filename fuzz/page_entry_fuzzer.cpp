// The page's entry points as its script calls them, with what a browser hands the script: any
// KeyboardEvent.key text with any modifiers, any pasted text and any pointer position. page.cpp is compiled
// natively here, its imports (bell, paint mark, copy) counted by the target. The input is a key's name as a
// whole, and then a series of steps:
// a byte choosing the step (its low 2 bits) and the modifiers (the bits above), a byte of length, then that
// many bytes. The rules: a key's character is exactly the one well-formed UTF-8 character the browser named
// (a named key or any other text has none); a key is typed, pasted, copied or nothing, as its action says;
// every paste ends in one bell or one paint; no step rings more than one bell.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "calc_state.h"
#include "fuzz_rules.h"
#include "key_names.h"
#include "shell.h"

using namespace zifferon;
using zifferon::fuzz::require;

namespace {

int bells = 0, paints = 0;

// The UTF-8 of c, as the browser would have named it.
std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

PressedKey checkKeyName(std::string_view name, unsigned modifiers) {
    const PressedKey press = keyPressOf(name, modifiers);
    if (press.key == Key::Character && press.character != 0) {
        require(utf8(press.character) == name, "a key's character is the one character named");
    }
    return press;
}

}  // namespace

extern "C" {
// The page's imports, which page.js gives it.
void pageBeep() { ++bells; }
void pageRepaint() { ++paints; }
void pagePutOnClipboard(const char*, std::size_t) {}

// The page's exports, by their names in C (the script knows pressAt and copyLiteral without the page).
const char* start();
char* textBuffer();
std::size_t textBufferSize();
int keyDown(std::size_t length, bool control, bool alt, bool shift, bool meta, bool altGraph);
void paste(std::size_t length);
void pagePressAt(int x, int y);
void pageCopyLiteral();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = start() == nullptr;
    require(started, "the page's module starts");
    resetCalc();  // each input from a calculator as the page starts it
    char* buffer = textBuffer();
    const std::size_t room = textBufferSize();
    // The whole input is first a key's name on its own, so that short names are tried directly.
    checkKeyName(std::string_view(reinterpret_cast<const char*>(data), size), 0);
    for (std::size_t at = 0; at + 2 <= size;) {
        const std::uint8_t step = data[at], length = data[at + 1];
        at += 2;
        const std::size_t given = std::min<std::size_t>(length, size - at);
        const std::size_t copied = std::min(given, room);
        std::memcpy(buffer, data + at, copied);
        at += given;
        const std::string_view text(buffer, copied);
        const int bellsBefore = bells, paintsBefore = paints;
        const bool control = step & 4, alt = step & 8, shift = step & 16, meta = step & 32, altGraph = step & 64;
        switch (step & 3) {
        case 0: {
            const PressedKey press = checkKeyName(text, modifiersOf(control, alt, shift, meta, altGraph));
            const int done = keyDown(copied, control, alt, shift, meta, altGraph);
            const KeyAction action = translateKey(press);
            require(done == static_cast<int>(action.kind), "keyDown does what the key's action says");
            break;
        }
        case 1:
            // The script hands over a length of its own, which may exceed what the buffer holds.
            paste(step & 128 ? static_cast<std::size_t>(-1) - length : copied);
            require((bells - bellsBefore) + (paints - paintsBefore) == 1, "a paste ends in one bell or one paint");
            break;
        case 2: {
            std::int32_t xy[2] = {0, 0};
            std::memcpy(xy, text.data(), std::min(copied, sizeof xy));
            pagePressAt(xy[0], xy[1]);
            break;
        }
        case 3: pageCopyLiteral(); break;
        }
        require(bells - bellsBefore <= 1, "one bell at most for one step");
    }
    return 0;
}
