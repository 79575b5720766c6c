// The platform-free shell as a front end sees it: start-up with the front end's effects, typed keys and presses
// on the face, pasted texts and the literal copy, the paint plan a front end carries out with its own copy of
// rectangles, the placement and scale rules, the key translation, and the display as text. It opens no
// window and knows no platform; reading the screen, blitting, owning the system clipboard and fetching a
// pasted text are the front end's work. Nothing else of the shell or the engine is reachable from outside.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zifferon {

inline constexpr int FACE_WIDTH = 125, FACE_HEIGHT = 147;
// The longest text a copy hands over: the copy key's 32 characters, or the literal copy's 0b and 32 lamp digits.
inline constexpr std::size_t MAX_COPY_LENGTH = 34;
// The copy key's block, as the clipboard has always had it: its text (at most 32 characters), then zeros.
inline constexpr std::size_t COPY_BLOCK_SIZE = 33;
// The bytes a copy of length characters comes in: the copy key's 33, or a longer literal and its NUL.
constexpr std::size_t clipboardBlockSize(std::size_t length) {
    return length < COPY_BLOCK_SIZE ? COPY_BLOCK_SIZE : length + 1;
}
// The longest text the display shows: the 32 lamp digits.
inline constexpr std::size_t MAX_DISPLAY_TEXT = 32;
inline constexpr std::size_t MAX_PASTE_LENGTH = 256;  // bytes of UTF-8; a longer paste is refused
// What a front end reads of a clipboard's text: one byte more than a paste may have, which tells a text that
// is too long from one that just fits.
inline constexpr std::size_t PASTE_READ_LIMIT = MAX_PASTE_LENGTH + 1;
// How long the clipboard's owner has for its text, counted from the key that asked for the paste, however
// many requests the front end makes in that time; a paste without its text by then is refused.
inline constexpr int PASTE_ANSWER_WAIT_MS = 1000;
// The face's light grey background, also what a window shows beside the face when it is made larger.
inline constexpr std::uint32_t PANEL_COLOUR = 0xBDBDBD;  // 0xRRGGBB
// The desktop's dots per inch at which one face pixel is one window pixel.
inline constexpr int DEFAULT_DPI = 96;

// The project's version ("0.4.0"); every program carries it.
extern const char VERSION[];

// What a window program's command line asks for: the first --help or --version decides; every other
// argument is ignored, and without either the program opens its window.
enum class CommandLineAsk : std::uint8_t { OpenWindow, Help, Version };
CommandLineAsk commandLineAsk(int argc, const char* const* argv);

// Where the help sends a reader for more: the X11 program's man page, the Windows program's README.
enum class HelpFor : std::uint8_t { X11, Windows };
// The window program's --help text (usage, keys, options), and its --version line; both end in a newline.
const char* helpText(HelpFor program);
const char* versionText();

// What the shell asks of the front end; a null entry is simply not carried out.
struct BackendEffects {
    void (*beep)() = nullptr;     // a key was refused: sound the bell now
    void (*repaint)() = nullptr;  // the display changed: paint after the input already queued
    // The copy: text of length (at most MAX_COPY_LENGTH) characters at the start of a block of
    // clipboardBlockSize(length) bytes with zeros behind it, valid until the next copy.
    void (*putOnClipboard)(const char* text, std::size_t length) = nullptr;
    // false (windows): a copy carries what the display shows, the lamps' digits even before a paint drew
    // them. true (zifferon-keys --no-paint): a copy carries the text as the last paint left it.
    bool copyAsLastPainted = false;
};

// Starts the engine and the shell with these effects, in a calculator as at process start. nullptr, or the
// one-line reason start-up failed.
const char* startShell(const BackendEffects& effects);

// A typed character code (0 to 255), as a Windows message loop delivers it.
void typeKey(std::uint16_t code);
// A press at face position (x, y) (see faceCoordinate). Off the face it is no key.
void pressAt(std::int16_t x, std::int16_t y);
// The face pixel that window pixel p shows at scale: p / scale rounded down, also left of and above the face.
std::int16_t faceCoordinate(int windowPixel, int scale);

// A paste of text[0, length), UTF-8 as the clipboard gave it (no NUL needed): one number, typed in the
// current base as one step that replaces an entry in progress. Anything else (a NUL inside the text among
// it, or a key the calculator refuses) changes nothing and beeps once; a good paste asks for one paint.
void pasteText(const char* text, std::size_t length);
// A paste that brought no text (no owner, a refusal, no answer in time): one beep, nothing else.
void refusePaste();
// A copy the system clipboard would not take (another program holds it): one beep, nothing else.
void refuseCopy();
// The literal copy: what the copy key hands over, without its grouping commas, so 0xFFFF,FFFF arrives as
// 0xFFFFFFFF and 1,234,567.5 as 1234567.5; the 32 lamp digits arrive behind 0b, also before a paint drew
// them. Through putOnClipboard; it sounds nothing and asks for no paint.
void copyLiteral();

// What the display shows, as a person reads it: the glyph cells without their leading blanks, or the 32 lamps
// as '0' and '1', the most significant first. plain drops the grouping commas, as the literal copy does.
struct DisplayText {
    std::array<char, MAX_DISPLAY_TEXT + 1> text{};  // NUL-terminated
    std::size_t length = 0;
};
DisplayText displayText(bool plain);

// The calculator's whole state, copied out for zifferon-keys' trace; writing it changes nothing.
struct CalculatorState {
    int entering, entryLength, radix, pendingOperator, showBits;
    std::array<char, 40> entryText;  // the sign position, the typed characters, NUL
    double current, accumulator, memory;
    std::array<std::uint8_t, 15> displayCells;  // glyph strip offsets, leftmost first
    std::array<char, 16> displayLine;           // the cells as characters, NUL-terminated
    std::uint32_t bitPattern;
    std::array<char, MAX_DISPLAY_TEXT + 1> clipText;
};
CalculatorState calculatorState();

// A rectangle of the face, in face pixels (see faceCoordinate); a front end multiplies it by its scale.
struct FaceRect {
    std::int16_t x, y, width, height;
    bool operator==(const FaceRect&) const = default;
};

// The paint: the face, then over its display window either the 15 glyph cells or the 32 lamps.
enum class PictureId : std::uint8_t { Face, GlyphStrip, Lamps };

struct PaintStep {
    PictureId source;
    std::int16_t sx, sy, dx, dy, w, h;  // w x h from (sx, sy) of the source to (dx, dy) of the face
};

struct PaintPlan {
    std::array<PaintStep, 1 + 32> steps;  // the face and at most one step per lamp
    int count;
};

// What a paint changes, the rule by which every front end sends pixels. A window's first paint, and its
// first at a new scale, draws the whole face. After that nothing of the face changes but the display's
// contents, so a paint draws only their rectangle, the row of glyph cells (x 6 to 94, y 6 to 12), where the
// lamps lie too: the part of the face under it, then the cells or the lamps. An exposed part of a window is
// sent again from the pixels the front end already has; no plan draws it anew.
enum class PaintScope : std::uint8_t { WholeFace, Display };

// The part of the face a paint of that scope draws, and all that it changes.
FaceRect paintArea(PaintScope scope);

// The steps of one paint, all within paintArea(scope). Making it does to the state what a paint does: while
// the lamps show, their digits go into the text a copy carries.
PaintPlan planPaint(PaintScope scope = PaintScope::WholeFace);

// For front ends that paint from the decoded pictures rather than their own copies of them: decodes the
// embedded pictures once. nullptr, or why they could not be decoded. A program that never calls it carries
// no decoded pictures, nor the code that decodes them.
const char* loadPictures();

struct ShellPicture {
    int width = 0, height = 0;
    const std::uint32_t* pixels = nullptr;  // 0xAARRGGBB, top row first; alpha 0 only where the icon is masked
};

// A decoded embedded picture, after loadPictures.
const ShellPicture& picture(PictureId id);

// The icon's sizes that a window hands to the desktop.
inline constexpr std::array<int, 4> WINDOW_ICON_SIZES = {16, 32, 48, 64};
// The icon of size x size pixels, decoded on the first call for that size and kept until releaseIconPictures;
// a picture of no size for a size not among them, or one that cannot be decoded.
const ShellPicture& iconPicture(int size);
// Frees the decoded icons, for a window that hands them to the desktop once at the start.
void releaseIconPictures();

struct Canvas {
    std::array<std::uint32_t, FACE_WIDTH * FACE_HEIGHT> pixels;  // 0x00RRGGBB, top row first
};

// Carries out planPaint(scope) into an in-memory face, after loadPictures; parts outside a source or the face
// are left out. A paint of the display keeps a face that a whole paint drew equal to what a whole paint
// would draw now. Returns paintArea(scope), the part to send.
FaceRect paintWindow(Canvas& target, PaintScope scope = PaintScope::WholeFace);

struct WindowPosition {
    bool moved;  // false: the window stays where it was created, (0, 0)
    std::int16_t x, y;
};

// Centres a window of outer size w x h on a screen of screenW x screenH, in signed 16-bit arithmetic with
// truncating division. If it fits on neither axis, or on just one, it is not moved at all.
WindowPosition centreWindow(std::int16_t w, std::int16_t h, std::int16_t screenW, std::int16_t screenH);

// A rectangle of the screen in root window pixels.
struct ScreenArea {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenArea&) const = default;
};

// What a desktop tells about its monitors. Either list may be empty; areas of no size are no monitors.
struct MonitorLayout {
    std::span<const ScreenArea> monitors;  // RandR 1.5 monitors, in the server's order
    int primary = -1;                      // the one of them flagged primary, or -1
    std::span<const ScreenArea> heads;     // Xinerama's heads: the first is the primary one
    const ScreenArea* workArea = nullptr;  // the window manager's work area, where it gives one
    int screenWidth = 0, screenHeight = 0;
};

// Where the window is centred: the primary monitor (RandR's flagged one, else its first; Xinerama's first
// head when RandR has none; the whole screen when neither has any), cut to the work area where the two
// overlap. Any value may be any 32-bit number: every monitor and head is first cut to the screen (the root
// window), and one wholly off it counts as none, so the area always lies on the screen.
ScreenArea placementArea(const MonitorLayout& layout);

// centreWindow on area: the same rule, the position then moved by the area's corner. A window that does not
// fit the area is not moved (it stays at (0, 0)); a position is never past the 16 bits X has for it.
WindowPosition centreWindowIn(std::int16_t w, std::int16_t h, const ScreenArea& area);

// The integer face scale for a desktop of dpi dots per inch: max(1, (dpi + DEFAULT_DPI / 2) / DEFAULT_DPI),
// lowered while faceW x faceH times the scale does not fit roomW x roomH: the room a face has, which is the
// screen (or the desktop's work area) less whatever frame the window has around the face, so that the
// whole window fits.
int faceScale(int dpi, int faceW, int faceH, int roomW, int roomH);

// Modifier flags of a key press, whatever the platform calls them.
inline constexpr unsigned KEY_CONTROL = 1u << 0;
inline constexpr unsigned KEY_ALT = 1u << 1;    // Alt, not AltGr (AltGr is already in the character)
inline constexpr unsigned KEY_SHIFT = 1u << 2;  // only Shift+Insert needs it; characters have it applied

// A key press in every platform's terms: the character the keyboard layout gave it (Shift, Caps Lock, Num Lock
// and AltGr applied, keypad keys as their characters), or one of the named keys, which have no character.
enum class Key : std::uint8_t { Character, BackSpace, Tab, Return, Escape, Insert, DeadCircumflex, DeadTilde };
struct PressedKey {
    Key key = Key::Character;
    char32_t character = 0;  // for Key::Character: the Unicode character, 0 for a key without one
    unsigned modifiers = 0;  // KEY_CONTROL, KEY_ALT, KEY_SHIFT
};

// What a key press does: type a code, paste the clipboard's text (fetch it, then pasteText), or copy the
// displayed value as a literal (copyLiteral).
struct KeyAction {
    enum class Kind : std::uint8_t { Nothing, TypeCode, Paste, CopyLiteral } kind = Kind::Nothing;
    std::uint16_t code = 0;  // for TypeCode
};

// Ctrl+V and Shift+Insert paste, Ctrl+C and Ctrl+Insert copy the literal; otherwise the character code a
// Windows message loop would deliver for the press, or nothing.
KeyAction translateKey(const PressedKey& press);

}  // namespace zifferon

#include "accessible.h"  // the screen readers' view: the display spoken and the keys by name
