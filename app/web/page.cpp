// The page's WebAssembly module: the shell worked from the page's script. It carries out the shell's effects
// through three functions the script gives it (the bell, the paint mark, the copy), turns the browser's keys,
// presses and pasted texts into the shell's calls, and converts the in-memory face into the canvas's RGBA
// pixels at the face scale: the whole face when the scale is set, after that only the rectangle of the
// display that the last two paint plans drew. Which keys the browser sends, how the canvas is sized and
// when it is painted are the script's (page.js); what a key does and what a paint draws are the shell's.
// For the page's accessible part it hands out the shell's accessible model: the keys' names, descriptions,
// shortcuts and places, a press by key, and the display as spoken.
#include <algorithm>
#include <cstdint>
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
static_assert(sizeof(PixelRect) == 5 * 4, "the script reads five 32-bit words");

struct FaceArea {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive; empty when left == right
};

int scale = 1;
Canvas canvas;
std::vector<std::uint8_t> rgba;
PixelRect sent{};
FaceArea lastDrawn;  // the display part the previous paint drew
// What the script writes for the module to read: a key's name or a pasted text, in UTF-8.
char textIn[PASTE_READ_LIMIT];

FaceArea together(const FaceArea& a, const FaceArea& b) {
    if (a.left == a.right) return b;
    if (b.left == b.right) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The part of the face the plan draws over the face itself: the glyph cells or the lamps.
FaceArea drawnBy(const PaintPlan& plan) {
    FaceArea drawn;
    for (int i = 0; i < plan.count; ++i) {
        const PaintStep& step = plan.steps[static_cast<std::size_t>(i)];
        if (step.source == PictureId::Face) continue;
        drawn = together(drawn, {step.dx, step.dy, step.dx + step.w, step.dy + step.h});
    }
    return drawn;
}

// Paints the whole plan into the in-memory face, the one truth, and converts part of it for the canvas.
const PixelRect* convert(FaceArea part) {
    paintWindow(canvas);
    part.left = std::max(part.left, 0);
    part.top = std::max(part.top, 0);
    part.right = std::min(part.right, FACE_WIDTH);
    part.bottom = std::min(part.bottom, FACE_HEIGHT);
    const int width = (part.right - part.left) * scale, height = (part.bottom - part.top) * scale;
    rgba.resize(static_cast<std::size_t>(width > 0 && height > 0 ? width * height * 4 : 0));
    std::uint8_t* out = rgba.data();
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = &canvas.pixels[static_cast<std::size_t>((part.top + y / scale) * FACE_WIDTH)];
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = row[part.left + x / scale];
            *out++ = static_cast<std::uint8_t>(rgb >> 16);
            *out++ = static_cast<std::uint8_t>(rgb >> 8);
            *out++ = static_cast<std::uint8_t>(rgb);
            *out++ = 0xFF;
        }
    }
    sent = {part.left * scale, part.top * scale, width, height, rgba.data()};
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
    if (const char* reason = startShell(BackendEffects{.beep = pageBeep, .repaint = pageRepaint,
                                                       .putOnClipboard = pagePutOnClipboard})) {
        return reason;
    }
    return loadPictures();
}

// The face scale for a device pixel ratio of dpi / 96 and a viewport of width x height device pixels.
PAGE_EXPORT(chooseScale) int chooseScale(int dpi, int width, int height) {
    return faceScale(dpi, FACE_WIDTH, FACE_HEIGHT, width, height);
}

// The whole face at the scale, for a canvas of that size.
PAGE_EXPORT(paintFace) const PixelRect* paintFace(int faceScaleNow) {
    scale = faceScaleNow < 1 ? 1 : faceScaleNow;
    const PaintPlan plan = planPaint();
    lastDrawn = drawnBy(plan);
    return convert({0, 0, FACE_WIDTH, FACE_HEIGHT});
}

// The paint after a change: only what this plan draws and what the previous one drew, which the face now
// covers again where this one does not draw.
PAGE_EXPORT(paintDisplay) const PixelRect* paintDisplay() {
    const FaceArea drawn = drawnBy(planPaint());
    const FaceArea part = together(lastDrawn, drawn);
    lastDrawn = drawn;
    return convert(part);
}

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
// The key that types it, as KeyboardEvent.key names it, for aria-keyshortcuts.
PAGE_EXPORT(accessibleKeyShortcut) const char* accessibleKeyShortcut(int index) {
    static char character[2];
    const PressedKey& binding = accessibleKey(index).binding;
    switch (binding.key) {
    case Key::BackSpace: return "Backspace";
    case Key::Escape: return "Escape";
    case Key::Return: return "Enter";
    case Key::Tab: return "Tab";
    case Key::Insert: return "Insert";
    case Key::DeadCircumflex: return "^";
    case Key::DeadTilde: return "~";
    case Key::Character: break;
    }
    character[0] = static_cast<char>(binding.character);
    return character;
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
