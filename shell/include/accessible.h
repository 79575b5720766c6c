// The calculator as a screen reader meets it: the display as shown and as spoken, and the 40 keys of the face
// in reading order, each with its name, what it does, a key press that types it and where it is drawn. Each
// front end builds its platform's accessibility tree (AT-SPI, MSAA, ARIA) from this; nothing here knows a
// platform, and nothing allocates. It announces nothing by itself: a front end asks takeAnnouncement() after
// the input it has handled and speaks what it gives, so every key is answered and a burst of keys once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "shell.h"

namespace zifferon {

struct AccessibleKey {
    std::uint8_t code;        // what a press on it types, as the face's cell gives it
    const char* name;         // what a screen reader calls it: "7", "hex digit A", "divide", "clear entry"
    const char* description;  // one line on what it does
    PressedKey binding;       // a key press that types code (translateKey(binding) gives it)
    FaceRect face;            // the key as drawn
};

inline constexpr int ACCESSIBLE_KEY_COUNT = 40;

// Row by row from the top, left to right: CLR, DEC, HEX, ..., CE, 0, ., +/-. The cells under the display (a
// press there copies) have no key of their own, and the tall = key is one key.
extern const std::array<AccessibleKey, ACCESSIBLE_KEY_COUNT> ACCESSIBLE_KEYS;

// The display window, its white frame included.
inline constexpr FaceRect DISPLAY_FACE_RECT{3, 3, 95, 13};

// Works key index exactly as a press on it does (a refused key beeps); an index out of range does nothing.
void pressAccessibleKey(int index);

// The index of the key that a press at face position (x, y) works; -1 on the display's cells (a press there
// copies the display) and off the face.
int accessibleKeyAt(std::int16_t x, std::int16_t y);

// What the display shows, shown as displayText(false) gives it, in words a speech synthesizer reads right:
// "blank", "minus 1,234.5", "1.5 times ten to the minus 7", "hex D E A. D, B E E F", "octal 7 5 5",
// "binary 1 1 0 1, 1 1 1 0" (from the highest group of four lamps with one lit), "error".
inline constexpr std::size_t MAX_SPOKEN_LENGTH = 160;
struct SpokenText {
    std::array<char, MAX_SPOKEN_LENGTH + 1> text{};  // NUL-terminated
    std::size_t length = 0;
};
SpokenText spokenText(const DisplayText& shown);
// spokenText(displayText(false)): the display as it is now.
SpokenText spokenDisplay();

// What a screen reader says for the user's keys, presses, pastes and copies since it last asked, however many
// (a burst is answered once, as it ended): the display in words when they changed it, and after = or Return
// also when they did not ("5" for 0 + 5 =); then, where the last action says more than the display, its word:
// the operator it recorded ("plus", "and", "times", "divided by", "shift by"), "stored", "added to memory", or
// "refused" for a key, paste or copy refused ("octal 5, refused" for 5 9 in octal). A copy says "copied F F":
// the copied number as the display speaks it, without its base. A key that changes nothing and has no word
// says the display again. Empty when nothing was pressed since the last call (or since startShell).
SpokenText takeAnnouncement();
// Whether takeAnnouncement has something to say; a front end may ask it after every event.
bool announcementWaiting();

// What a description of the display adds to its name: the operator waiting for its right operand and the
// memory, when they are set, the memory in the display's base: "pending and; memory 15", "pending plus",
// "memory hex F"; empty when neither is. It changes nothing of the calculator.
SpokenText spokenDetails();

}  // namespace zifferon
