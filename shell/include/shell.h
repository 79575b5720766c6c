// The platform-free shell as a window backend sees it: start-up with the backend's effects, typed keys and
// presses on the face, pasted texts and the literal copy, the paint plan a backend carries out with its own
// copy of rectangles, the placement and scale rules, and the key translation. It opens no window and knows
// no platform; reading the screen, blitting, owning the system clipboard and fetching a pasted text are the
// backend's work.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zifferon {

inline constexpr int FACE_WIDTH = 125, FACE_HEIGHT = 147;
inline constexpr std::size_t MAX_COPY_LENGTH = 34;  // the copy key's 32, or 0b and the 32 lamp digits
inline constexpr std::size_t MAX_PASTE_LENGTH = 256;  // bytes of UTF-8; a longer paste is refused

// What the shell asks of the backend; a null entry is simply not carried out.
struct BackendEffects {
    void (*beep)() = nullptr;          // a key was refused: sound the bell now
    void (*markForPaint)() = nullptr;  // the display changed: paint after the input already queued
    // The copy: text of at most MAX_COPY_LENGTH characters, valid until the next copy.
    void (*putOnClipboard)(const char* text, std::size_t length) = nullptr;
};

// Starts the engine and the shell with these effects. nullptr, or the one-line reason start-up failed.
const char* startShell(const BackendEffects& effects);

// A typed character code (0 to 255), as a Windows message loop delivers it.
void typeKey(std::uint16_t code);
// A press at face position (x, y): window pixels divided by the face scale. Off the face it is no key.
void pressAt(std::int16_t x, std::int16_t y);

// A paste of text[0, length), UTF-8 as the clipboard gave it (no NUL needed): one number, typed in the
// current base as one step that replaces an entry in progress. Anything else (or a key the calculator
// refuses) changes nothing and beeps once; a good paste asks for one paint.
void pasteText(const char* text, std::size_t length);
// The literal copy: what the copy key hands over, without its grouping commas, so 0xFFFF,FFFF arrives as
// 0xFFFFFFFF and 1,234,567.5 as 1234567.5; the 32 lamp digits arrive behind 0b, also before a paint drew
// them. Through putOnClipboard; it sounds nothing and asks for no paint.
void copyLiteral();

// The paint: the face, then over its display window either the 15 glyph cells or the 32 lamps.
enum class PictureId : std::uint8_t { Face, GlyphStrip, Lamps, Icon };

struct PaintStep {
    PictureId source;
    std::int16_t sx, sy, dx, dy, w, h;  // w x h from (sx, sy) of the source to (dx, dy) of the face
};

struct PaintPlan {
    std::array<PaintStep, 1 + 32> steps;  // the face and at most one step per lamp
    int count;
};

// The steps of one paint. Making it does to the state what a paint does: while the lamps show, their digits
// go into calc.clipText.
PaintPlan planPaint();

// Writes the lamps' 32 digits, most significant first, into calc.clipText.
void writeLampText();

struct ShellPicture {
    int width = 0, height = 0;
    const std::uint32_t* pixels = nullptr;  // 0xAARRGGBB, top row first; alpha 0 only where the icon is masked
};

// A decoded embedded picture, ready from startShell on.
const ShellPicture& picture(PictureId id);

struct Canvas {
    std::array<std::uint32_t, FACE_WIDTH * FACE_HEIGHT> pixels;  // 0x00RRGGBB, top row first
};

// Carries out planPaint() into an in-memory face; parts outside a source or the face are left out.
void paintWindow(Canvas& target);

struct WindowPosition {
    bool moved;  // false: the window stays where it was created, (0, 0)
    std::int16_t x, y;
};

// Centres a window of outer size w x h on a screen of screenW x screenH, in signed 16-bit arithmetic with
// truncating division. If it fits on neither axis, or on just one, it is not moved at all.
WindowPosition centreWindow(std::int16_t w, std::int16_t h, std::int16_t screenW, std::int16_t screenH);

// The integer face scale for a desktop of dpi dots per inch: max(1, (dpi + 48) / 96), lowered while the
// window of faceW x faceH times the scale does not fit the screen.
int faceScale(int dpi, int faceW, int faceH, int screenW, int screenH);

// Modifier flags of a key press, whatever the platform calls them.
inline constexpr unsigned KEY_CONTROL = 1u << 0;
inline constexpr unsigned KEY_ALT = 1u << 1;    // Alt, not AltGr (AltGr is already in the keysym)
inline constexpr unsigned KEY_SHIFT = 1u << 2;  // only Shift+Insert needs it; characters have it applied

// What a key press does: type a code, paste the clipboard's text (fetch it, then pasteText), or copy the
// displayed value as a literal (copyLiteral).
struct KeyAction {
    enum class Kind : std::uint8_t { Nothing, TypeCode, Paste, CopyLiteral } kind = Kind::Nothing;
    std::uint16_t code = 0;  // for TypeCode
};

// The action for an X-style keysym (Shift, Caps Lock, Num Lock and AltGr already applied) pressed with the
// modifier flags: Ctrl+V and Shift+Insert paste, Ctrl+C and Ctrl+Insert copy the literal; otherwise the
// character code a Windows message loop would deliver for it, or nothing.
KeyAction translateKey(unsigned long keysym, unsigned modifiers);

}  // namespace zifferon
