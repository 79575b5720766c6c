#include "clipboard_keys.h"

#include <array>
#include <atomic>
#include <cstddef>

#include "shell.h"

namespace zifferon {

namespace {

// What the reading thread hands over. Only one reading thread runs at a time, and the window looks at this
// only once that thread has posted PASTE_READ_DONE, so the two never touch it at once.
struct Read {
    // The UTF-16 text is read up to PASTE_READ_LIMIT units, since no unit is shorter than one byte of UTF-8.
    std::array<char, PASTE_READ_LIMIT + 1> text{};
    std::array<wchar_t, PASTE_READ_LIMIT + 1> wide{};
    std::size_t length = 0;
    bool read = false;
};
Read result;

HANDLE reader = nullptr;  // the last reading thread, until it has ended
WPARAM pasteNumber = 0;   // counts the pastes, so that a late answer to an earlier one is told apart
bool waiting = false;
ULONGLONG waitStart = 0;  // when the paste waiting now was asked for
// Set by the reading thread once it has written result: a PASTE_READ_DONE another program posts before
// then finds it clear and is ignored, so the window never reads result while the thread writes it.
std::atomic<bool> readDone{false};

struct ReaderStart {
    HWND window;
    WPARAM paste;
};
ReaderStart readerStart{};

// The UTF-16 text, units of it, as UTF-8 in result.text; the length in bytes.
std::size_t fromWide(const wchar_t* text, std::size_t units) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), result.text.data(),
                                           static_cast<int>(result.text.size()), nullptr, nullptr);
    // Zero also when the UTF-8 does not fit, which only a text longer than a paste does.
    return length > 0 ? static_cast<std::size_t>(length) : (units > 0 ? PASTE_READ_LIMIT : 0);
}

// The units of the text in a clipboard block, not looking past the block or past limit: up to its last
// unit that is not NUL, so that a NUL inside the text reaches pasteText (which refuses it) while the
// terminating NUL and any zeros behind it do not.
template <typename Unit>
std::size_t unitsIn(const Unit* text, SIZE_T blockBytes, std::size_t limit) {
    const std::size_t inBlock = blockBytes / sizeof(Unit);
    std::size_t length = 0;
    for (std::size_t n = 0; n < inBlock && n < limit; ++n) {
        if (text[n] != 0) length = n + 1;
    }
    return length;
}

// One request to the clipboard's owner: the one text format it offers, never a second one after it, so
// that a slow owner is asked once.
void readClipboard() {
    result.read = false;
    result.length = 0;
    if (!OpenClipboard(nullptr)) return;
    // Windows makes CF_UNICODETEXT out of a CF_TEXT that another program put there, and back.
    if (IsClipboardFormatAvailable(CF_UNICODETEXT)) {
        if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* text = static_cast<const wchar_t*>(GlobalLock(block))) {
                result.length = fromWide(text, unitsIn(text, GlobalSize(block), PASTE_READ_LIMIT));
                result.read = true;
                GlobalUnlock(block);
            }
        }
    } else if (HANDLE block = GetClipboardData(CF_TEXT)) {
        if (const auto* text = static_cast<const char*>(GlobalLock(block))) {
            // CF_TEXT is in the system's code page; through UTF-16 it becomes UTF-8.
            const std::size_t bytes = unitsIn(text, GlobalSize(block), PASTE_READ_LIMIT);
            const int units = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(bytes), result.wide.data(),
                                                  static_cast<int>(result.wide.size()));
            result.length = units > 0 ? fromWide(result.wide.data(), static_cast<std::size_t>(units)) : 0;
            result.read = true;
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
}

DWORD WINAPI readForPaste(void* start) {
    const ReaderStart paste = *static_cast<const ReaderStart*>(start);
    readClipboard();
    readDone.store(true, std::memory_order_release);
    PostMessageA(paste.window, PASTE_READ_DONE, paste.paste, 0);
    return 0;
}

void endWait(HWND window) {
    waiting = false;
    KillTimer(window, PASTE_TIMER);
}

}  // namespace

void pasteClipboard(HWND window) {
    // As on X11: both would replace the same entry with the same text.
    if (waiting) return;
    if (reader) {
        // The owner has not yet answered the last paste, which was refused: it is not asked again.
        if (WaitForSingleObject(reader, 0) == WAIT_TIMEOUT) {
            refusePaste();
            return;
        }
        CloseHandle(reader);
        reader = nullptr;
    }
    readerStart = {window, ++pasteNumber};
    readDone.store(false, std::memory_order_relaxed);
    waitStart = GetTickCount64();
    reader = CreateThread(nullptr, 0, readForPaste, &readerStart, 0, nullptr);
    if (!reader || !SetTimer(window, PASTE_TIMER, PASTE_ANSWER_WAIT_MS, nullptr)) {
        // Without its thread or its timer the paste cannot wait safely; a thread that did start runs on
        // unwaited for.
        refusePaste();
        return;
    }
    waiting = true;
}

void pasteRead(WPARAM paste) {
    // Refused already when its time was up, or not read yet: the thread's own message is still to come.
    if (!waiting || paste != pasteNumber || !readDone.load(std::memory_order_acquire)) return;
    endWait(readerStart.window);
    if (!result.read || result.length == 0) {
        refusePaste();
        return;
    }
    pasteText(result.text.data(), result.length);  // longer than a paste may be: pasteText refuses it
}

void pasteTimeUp() {
    if (!waiting) {
        KillTimer(readerStart.window, PASTE_TIMER);
        return;
    }
    // A timer message well before the time is another program's (the clock's ticks may make the real one
    // look a little early); the timer itself comes again until it is killed.
    if (GetTickCount64() - waitStart < PASTE_ANSWER_WAIT_MS * 9 / 10) return;
    endWait(readerStart.window);
    refusePaste();
}

bool clipboardKey(HWND window, WPARAM virtualKey) {
    PressedKey press;
    if (virtualKey == 'V' || virtualKey == 'C') {
        press.character = static_cast<char32_t>(virtualKey - 'A' + 'a');
    } else if (virtualKey == VK_INSERT) {
        press.key = Key::Insert;
    } else {
        return false;
    }
    // AltGr arrives as Ctrl+Alt and so is never a clipboard key, as Alt is not.
    press.modifiers = (GetKeyState(VK_CONTROL) < 0 ? KEY_CONTROL : 0u) | (GetKeyState(VK_MENU) < 0 ? KEY_ALT : 0u) |
                      (GetKeyState(VK_SHIFT) < 0 ? KEY_SHIFT : 0u);
    switch (translateKey(press).kind) {
    case KeyAction::Kind::Paste: pasteClipboard(window); return true;
    case KeyAction::Kind::CopyLiteral: copyLiteral(); return true;
    case KeyAction::Kind::Nothing:
    case KeyAction::Kind::TypeCode: return false;
    }
    return false;
}

}  // namespace zifferon
