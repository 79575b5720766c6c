// The page's WebAssembly module: the shell worked from the page's script. It carries out the shell's effects
// through three functions the script gives it (the bell, the paint mark, the copy), turns the browser's keys,
// presses and pasted texts into the shell's calls, and converts the in-memory face into the canvas's RGBA
// pixels at the face scale: the whole face when the scale is set, after that only what a paint changes, as
// the shell's paint rule gives it (paintArea). Which keys the browser sends, how the canvas is sized and
// when it is painted are the script's (page.js); what a key does and what a paint draws are the shell's.
// For the page's accessible part it hands out the shell's accessible model: the keys' names, descriptions,
// shortcuts and places, a press by key, the display as spoken, and what to announce after the user's input.
// How large the face is drawn is the script's rule; the module only draws at the scale it is given.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "key_names.h"
#include "shell.h"

#define PAGE_EXPORT(name) extern "C" __attribute__((export_name(#name)))
#define PAGE_IMPORT(name) extern "C" __attribute__((import_module("zifferon"), import_name(#name)))

PAGE_IMPORT(beep) void pageBeep();
PAGE_IMPORT(repaint) void pageRepaint();
PAGE_IMPORT(putOnClipboard) void pagePutOnClipboard(const char* text, std::size_t length);

namespace zifferon {

namespace {

// A rectangle of the canvas in device pixels and its RGBA pixels, top row first, as ImageData holds them.
struct PixelRect {
    std::int32_t x, y, width, height;
    const std::uint8_t* pixels;
};
static_assert(sizeof(void*) != 4 || sizeof(PixelRect) == 5 * 4, "the script reads five 32-bit words");

// The largest face scale the page draws: at 16 the face is 2,000 x 2,352 device pixels, 19 MB of RGBA.
constexpr int MAX_PAGE_SCALE = 16;

int scale = 1;
Canvas canvas;
std::vector<std::uint8_t> rgba;
PixelRect sent{};
// What the script writes for the module to read: a key's name or a pasted text, in UTF-8.
char textIn[PASTE_READ_LIMIT];

// Paints the in-memory face, the one truth, and converts the part the paint changed for the canvas.
const PixelRect* paint(PaintScope scope) {
    const FaceRect part = paintWindow(canvas, scope);
    const int width = part.width * scale, height = part.height * scale;
    rgba.resize(static_cast<std::size_t>(width * height * 4));
    std::uint8_t* out = rgba.data();
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = &canvas.pixels[static_cast<std::size_t>((part.y + y / scale) * FACE_WIDTH)];
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = row[part.x + x / scale];
            *out++ = static_cast<std::uint8_t>(rgb >> 16);
            *out++ = static_cast<std::uint8_t>(rgb >> 8);
            *out++ = static_cast<std::uint8_t>(rgb);
            *out++ = 0xFF;
        }
    }
    sent = {part.x * scale, part.y * scale, width, height, rgba.data()};
    return &sent;
}

// Key index, the first for an index out of range.
const AccessibleKey& accessibleKey(int index) {
    return ACCESSIBLE_KEYS[static_cast<std::size_t>(index >= 0 && index < ACCESSIBLE_KEY_COUNT ? index : 0)];
}

}  // namespace

}  // namespace zifferon

using namespace zifferon;

// The project's version, which the module carries as every program does.
PAGE_EXPORT(version) const char* pageVersion() { return VERSION; }

// Starts the calculator; nullptr, or the one-line reason it could not start.
PAGE_EXPORT(start) const char* start() {
    if (const char* reason = startShell(
            BackendEffects{.beep = pageBeep, .repaint = pageRepaint, .putOnClipboard = pagePutOnClipboard})) {
        return reason;
    }
    return loadPictures();
}

// The whole face at the scale (1 to MAX_PAGE_SCALE), for a canvas of that size.
PAGE_EXPORT(paintFace) const PixelRect* paintFace(int faceScaleNow) {
    scale = std::clamp(faceScaleNow, 1, MAX_PAGE_SCALE);
    return paint(PaintScope::WholeFace);
}
PAGE_EXPORT(maxScale) int maxScale() { return MAX_PAGE_SCALE; }

// The paint after a change: only the display's contents, the rest of the face as paintFace left it.
PAGE_EXPORT(paintDisplay) const PixelRect* paintDisplay() { return paint(PaintScope::Display); }

// A press of a pointer button at canvas pixel (x, y).
PAGE_EXPORT(pressAt) void pagePressAt(int x, int y) { pressAt(faceCoordinate(x, scale), faceCoordinate(y, scale)); }

// Where the script writes a key's name or a pasted text, and how many bytes of it the module reads.
PAGE_EXPORT(textBuffer) char* textBuffer() { return textIn; }
PAGE_EXPORT(textBufferSize) std::size_t textBufferSize() { return sizeof textIn; }

// A key press: the first length bytes of the text buffer hold KeyboardEvent.key. It types its code at once
// (1), or asks the script to let the browser's paste (2) or copy (3) follow; 0 when the key does nothing.
PAGE_EXPORT(keyDown) int keyDown(std::size_t length, bool control, bool alt, bool shift, bool meta, bool altGraph) {
    const std::string_view key(textIn, std::min(length, sizeof textIn));
    const KeyAction action = translateKey(keyPressOf(key, modifiersOf(control, alt, shift, meta, altGraph)));
    switch (action.kind) {
    case KeyAction::Kind::Nothing: return 0;
    case KeyAction::Kind::TypeCode: typeKey(action.code); return 1;
    case KeyAction::Kind::Paste: return 2;
    case KeyAction::Kind::CopyLiteral: return 3;
    }
    return 0;
}

// A paste of the first length bytes of the text buffer; the script hands over at most PASTE_READ_LIMIT.
PAGE_EXPORT(paste) void paste(std::size_t length) { pasteText(textIn, std::min(length, sizeof textIn)); }
PAGE_EXPORT(refusePaste) void pageRefusePaste() { refusePaste(); }
PAGE_EXPORT(copyLiteral) void pageCopyLiteral() { copyLiteral(); }

// The page's accessible part: the display as a live status whose text is the spoken form, and the 40 keys
// as buttons in reading order, each over its key (see page.js).
PAGE_EXPORT(spokenDisplay) const char* pageSpokenDisplay() {
    static SpokenText spoken;
    spoken = spokenDisplay();
    return spoken.text.data();
}
PAGE_EXPORT(accessibleKeyCount) int accessibleKeyCount() { return ACCESSIBLE_KEY_COUNT; }
PAGE_EXPORT(accessibleKeyName) const char* accessibleKeyName(int index) { return accessibleKey(index).name; }
PAGE_EXPORT(accessibleKeyDescription) const char* accessibleKeyDescription(int index) {
    return accessibleKey(index).description;
}
// The key that types it, for aria-keyshortcuts ("Shift+D").
PAGE_EXPORT(accessibleKeyShortcut) const char* accessibleKeyShortcut(int index) {
    static AriaShortcut shortcut;
    shortcut = ariaShortcut(accessibleKey(index).binding);
    return shortcut.text;
}
// The display's: p (or P) copies what it shows, Control+C the literal.
PAGE_EXPORT(displayShortcuts) const char* displayShortcuts() {
    static char both[2 * ARIA_SHORTCUT_SIZE];
    const AriaShortcut copy = ariaShortcut({Key::Character, U'p', 0});
    const AriaShortcut literal = ariaShortcut({Key::Character, U'c', KEY_CONTROL});
    std::snprintf(both, sizeof both, "%s %s", copy.text, literal.text);
    return both;
}
// Where the key (index 0 to 39) or, for -1, the display is drawn: x, y, width, height in face pixels.
PAGE_EXPORT(accessibleRect) const std::int32_t* accessibleRect(int index) {
    static std::int32_t rect[4];
    const FaceRect face = index < 0 || index >= ACCESSIBLE_KEY_COUNT ? DISPLAY_FACE_RECT : accessibleKey(index).face;
    rect[0] = face.x;
    rect[1] = face.y;
    rect[2] = face.width;
    rect[3] = face.height;
    return rect;
}
PAGE_EXPORT(pressAccessibleKey) void pagePressAccessibleKey(int index) { pressAccessibleKey(index); }

// What to say for the input handled since the last call ("5", "plus", "octal 5, refused"), "" for nothing;
// and the pending operation and memory for the display's description ("pending and; memory 15").
PAGE_EXPORT(announcementWaiting) bool pageAnnouncementWaiting() { return announcementWaiting(); }
PAGE_EXPORT(takeAnnouncement) const char* pageTakeAnnouncement() {
    static SpokenText said;
    said = takeAnnouncement();
    return said.text.data();
}
PAGE_EXPORT(spokenDetails) const char* pageSpokenDetails() {
    static SpokenText details;
    details = spokenDetails();
    return details.text.data();
}
