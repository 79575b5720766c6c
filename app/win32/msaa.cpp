#include "msaa.h"

#include <oleacc.h>

#include <climits>
#include <cstring>
#include <cwchar>
#include <utility>

#include "shell.h"
#include "window.h"

namespace zifferon {

namespace {

// A key's press, posted by accDoDefaultAction so that the client has its answer before the key works.
constexpr UINT PRESS_MESSAGE = WM_APP + 0x41;
// Child 0 is the client area itself (CHILDID_SELF). Key index n is child n + 2, so 40 keys end at
// child 41. The numbers have no gap, which get_accChildCount and accNavigate depend on.
constexpr LONG DISPLAY_CHILD = 1, FIRST_KEY_CHILD = 2, LAST_CHILD = FIRST_KEY_CHILD + ACCESSIBLE_KEY_COUNT - 1;

// What the object needs of oleacc, OLE and OLE Automation, found on the first request.
using LresultFromObjectCall = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
using AccessibleObjectFromWindowCall = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);
using CoInitializeExCall = HRESULT(WINAPI*)(LPVOID, DWORD);
using SysAllocStringCall = BSTR(WINAPI*)(const OLECHAR*);
// Null until loadAccessibility has found them. The object's methods call them unchecked, which
// holds because the object is handed out only after all three were found.
LresultFromObjectCall lresultFromObject = nullptr;
AccessibleObjectFromWindowCall accessibleObjectFromWindow = nullptr;
SysAllocStringCall sysAllocString = nullptr;
bool loadTried = false;

// Null for a library that did not load as well as for a name it lacks, so callers check only the
// result. The cast goes by way of void (*)() because compilers may warn about a direct cast
// between unlike function types.
template <typename Call>
Call find(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Call>(reinterpret_cast<void (*)()>(GetProcAddress(module, name))) : nullptr;
}

// Tries once in the program's life. Later calls only report whether all three functions were
// found, so a failed load stays failed and is not repeated at each WM_GETOBJECT.
bool loadAccessibility() {
    if (loadTried) return lresultFromObject && accessibleObjectFromWindow && sysAllocString;
    loadTried = true;
    // The object is handed to other processes through COM, which this thread joins as a single-threaded
    // apartment: its calls arrive as window messages, one at a time, like everything else here.
    if (const auto coInitializeEx = find<CoInitializeExCall>(LoadLibraryA("ole32.dll"), "CoInitializeEx")) {
        coInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }
    sysAllocString = find<SysAllocStringCall>(LoadLibraryA("oleaut32.dll"), "SysAllocString");
    // The libraries are not freed, since the pointers found in them stay in use.
    const HMODULE oleacc = LoadLibraryA("oleacc.dll");
    lresultFromObject = find<LresultFromObjectCall>(oleacc, "LresultFromObject");
    accessibleObjectFromWindow = find<AccessibleObjectFromWindowCall>(oleacc, "AccessibleObjectFromWindow");
    return lresultFromObject && accessibleObjectFromWindow && sysAllocString;
}

// The shell's ASCII as a BSTR, and after it a no-break space when marked.
BSTR text(const char* ascii, bool marked = false) {
    wchar_t wide[MAX_SPOKEN_LENGTH + 2];
    std::size_t i = 0;
    for (; ascii[i] && i < MAX_SPOKEN_LENGTH; ++i) wide[i] = static_cast<unsigned char>(ascii[i]);
    if (marked) wide[i++] = L'\u00A0';
    wide[i] = L'\0';
    return sysAllocString(wide);
}

// What was last said of the user's keys, which is the display's name: a name change of the focused object
// is what NVDA (and Narrator, through Windows's proxy) speaks, its whole name, for any object. Some readers
// drop a name change that leaves the name as it was, and "5" after 0 + 5 = must still be heard: an
// announcement equal to the last one takes a no-break space behind it, or loses the one it had, which speech
// and braille leave out.
struct Announced {
    bool any = false;  // nothing said yet: the display in words is the name
    SpokenText said;
    bool marked = false;
};
Announced announced;

// The child a VARIANT names: CHILDID_SELF, 1 to 41, or -1 for anything else.
LONG childOf(const VARIANT& child) {
    // Only a VT_I4 is read as a number, because lVal means nothing in a VARIANT of another type.
    // The methods turn -1 into E_INVALIDARG.
    if (child.vt != VT_I4) return -1;
    return child.lVal >= CHILDID_SELF && child.lVal <= LAST_CHILD ? child.lVal : -1;
}

// Child 2 gives index 0 and child 41 index 39. Nothing is checked here: the caller must know that
// isKey(child) holds.
const AccessibleKey& keyOf(LONG child) { return ACCESSIBLE_KEYS[static_cast<std::size_t>(child - FIRST_KEY_CHILD)]; }
bool isKey(LONG child) { return child >= FIRST_KEY_CHILD && child <= LAST_CHILD; }

// The key's shortcut as Windows writes keys: "Esc", "Backspace", or the character typed.
void shortcutOf(LONG child, char* out) {
    // out needs room for ten bytes, the nine letters of "Backspace" and the NUL.
    const PressedKey& press = keyOf(child).binding;
    switch (press.key) {
    case Key::Escape: std::strcpy(out, "Esc"); return;
    case Key::BackSpace: std::strcpy(out, "Backspace"); return;
    case Key::Tab: std::strcpy(out, "Tab"); return;
    case Key::Return: std::strcpy(out, "Enter"); return;
    case Key::Insert: std::strcpy(out, "Insert"); return;
    case Key::DeadCircumflex: std::strcpy(out, "^"); return;
    case Key::DeadTilde: std::strcpy(out, "~"); return;
    case Key::Character: break;
    }
    out[0] = static_cast<char>(press.character);
    out[1] = '\0';
}

FaceRect rectOf(LONG child) { return child == DISPLAY_CHILD ? DISPLAY_FACE_RECT : keyOf(child).face; }

bool overlaps(int from, int length, int otherFrom, int otherLength) {
    return from < otherFrom + otherLength && otherFrom < from + length;
}

// The child beside from in a spatial direction: of those wholly beyond from's edge that way and level with it
// across the way, the nearest; of equally near ones the first in reading order. From 5: 8 up, 2 down, 4 left,
// 6 right; from = left is 3 (3 and +/- are as near); from the display down is DEC. -1 where there is none.
LONG neighbour(LONG from, long direction) {
    const bool vertical = direction == NAVDIR_UP || direction == NAVDIR_DOWN;
    const bool onward = direction == NAVDIR_DOWN || direction == NAVDIR_RIGHT;
    // Where a rectangle starts and how long it is, along the way and across it.
    const auto along = [&](const FaceRect& r) {
        return std::pair<int, int>{vertical ? r.y : r.x, vertical ? r.height : r.width};
    };
    const auto across = [&](const FaceRect& r) {
        return std::pair<int, int>{vertical ? r.x : r.y, vertical ? r.width : r.height};
    };
    const auto [fromStart, fromLength] = along(rectOf(from));
    const auto [fromSide, fromBreadth] = across(rectOf(from));
    LONG best = -1;
    int bestGap = INT_MAX;
    for (LONG id = DISPLAY_CHILD; id <= LAST_CHILD; ++id) {
        const auto [start, length] = along(rectOf(id));
        const auto [side, breadth] = across(rectOf(id));
        const int gap = onward ? start - (fromStart + fromLength) : fromStart - (start + length);
        if (id != from && gap >= 0 && gap < bestGap && overlaps(fromSide, fromBreadth, side, breadth)) {
            best = id;
            bestGap = gap;
        }
    }
    return best;
}

class ClientArea final : public IAccessible {
public:
    // Set by answerAccessibility before the object is handed out; focus, location, hit test and
    // press all need it.
    HWND window = nullptr;

    // One object for the program's life, in static storage: references only count.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!object) return E_POINTER;
        // One pointer serves all three, since IAccessible derives from IDispatch and that from
        // IUnknown.
        if (IsEqualIID(id, __uuidof(IUnknown)) || IsEqualIID(id, __uuidof(IDispatch)) ||
            IsEqualIID(id, __uuidof(IAccessible))) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&references_)); }

    // Clients call IAccessible directly; nothing is offered through IDispatch's names.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (!parent) return E_POINTER;
        return accessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_WINDOW), __uuidof(IDispatch),
                                          reinterpret_cast<void**>(parent));
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        if (!count) return E_POINTER;
        *count = LAST_CHILD;
        return S_OK;
    }
    // The display and the keys are simple elements of this object, not objects of their own.
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        return childOf(child) > CHILDID_SELF ? S_FALSE : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (!name) return E_POINTER;
        *name = nullptr;
        const LONG id = childOf(child);
        if (id < 0) return E_INVALIDARG;
        if (id == CHILDID_SELF) {
            *name = text("Zifferon");
        } else if (id == DISPLAY_CHILD) {
            *name =
                announced.any ? text(announced.said.text.data(), announced.marked) : text(spokenDisplay().text.data());
        } else {
            *name = text(keyOf(id).name);
        }
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        if (!value) return E_POINTER;
        *value = nullptr;
        const LONG id = childOf(child);
        if (id < 0) return E_INVALIDARG;
        if (id != DISPLAY_CHILD) return DISP_E_MEMBERNOTFOUND;
        *value = text(displayText(false).text.data());
        return *value ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        if (!description) return E_POINTER;
        *description = nullptr;
        const LONG id = childOf(child);
        if (id < 0) return E_INVALIDARG;
        if (id == DISPLAY_CHILD) {
            // "pending and; memory 15": read with the display by Where Am I. No event tells of its change:
            // NVDA would speak it after every operator, beside the operator's own word.
            const SpokenText details = spokenDetails();
            if (details.length == 0) return S_FALSE;
            *description = text(details.text.data());
        } else if (isKey(id)) {
            *description = text(keyOf(id).description);
        } else {
            return S_FALSE;
        }
        return *description ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!role) return E_POINTER;
        const LONG id = childOf(child);
        if (id < 0) return E_INVALIDARG;
        role->vt = VT_I4;
        role->lVal = id == CHILDID_SELF    ? ROLE_SYSTEM_CLIENT
                     : id == DISPLAY_CHILD ? ROLE_SYSTEM_STATUSBAR
                                           : ROLE_SYSTEM_PUSHBUTTON;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (!state) return E_POINTER;
        const LONG id = childOf(child);
        if (id < 0) return E_INVALIDARG;
        const bool focused = GetFocus() == window;
        state->vt = VT_I4;
        state->lVal = 0;
        if (id == CHILDID_SELF) state->lVal = STATE_SYSTEM_FOCUSABLE;
        // The focus is on the display while the window has it; the keys are worked by their characters or
        // their default action.
        if (id == DISPLAY_CHILD) {
            state->lVal = STATE_SYSTEM_READONLY | STATE_SYSTEM_FOCUSABLE | (focused ? STATE_SYSTEM_FOCUSED : 0);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override {
        if (help) *help = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
        if (file) *file = nullptr;
        if (topic) *topic = 0;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        if (!shortcut) return E_POINTER;
        *shortcut = nullptr;
        const LONG id = childOf(child);
        if (id < 0) return E_INVALIDARG;
        if (!isKey(id)) return S_FALSE;
        char keys[16];
        shortcutOf(id, keys);
        *shortcut = text(keys);
        return *shortcut ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        if (!focus) return E_POINTER;
        if (GetFocus() != window) {
            focus->vt = VT_EMPTY;
            return S_FALSE;
        }
        focus->vt = VT_I4;
        focus->lVal = DISPLAY_CHILD;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        if (!selection) return E_POINTER;
        selection->vt = VT_EMPTY;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        if (!action) return E_POINTER;
        *action = nullptr;
        const LONG id = childOf(child);
        if (id < 0) return E_INVALIDARG;
        if (!isKey(id)) return DISP_E_MEMBERNOTFOUND;
        *action = text("Press");
        return *action ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE accSelect(long, VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
        if (!left || !top || !width || !height) return E_POINTER;
        const LONG id = childOf(child);
        if (id < 0) return E_INVALIDARG;
        FaceRect face{0, 0, FACE_WIDTH, FACE_HEIGHT};
        if (id == DISPLAY_CHILD) face = DISPLAY_FACE_RECT;
        if (isKey(id)) face = keyOf(id).face;
        const int scale = currentFaceScale();
        POINT origin{face.x * scale, face.y * scale};
        ClientToScreen(window, &origin);
        *left = origin.x;
        *top = origin.y;
        *width = face.width * scale;
        *height = face.height * scale;
        return S_OK;
    }
    // The keys' neighbours as the face shows them: up, down, left and right by their rectangles, and first,
    // last, next and previous in reading order (the display, then the keys row by row).
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        if (!end) return E_POINTER;
        end->vt = VT_EMPTY;
        const LONG from = childOf(start);
        if (from < 0 || direction < NAVDIR_UP || direction > NAVDIR_LASTCHILD) return E_INVALIDARG;
        LONG to = -1;
        if (from == CHILDID_SELF) {
            // The client's own neighbours are the window's to give.
            if (direction == NAVDIR_FIRSTCHILD) to = DISPLAY_CHILD;
            if (direction == NAVDIR_LASTCHILD) to = LAST_CHILD;
        } else if (direction == NAVDIR_NEXT) {
            to = from + 1;
        } else if (direction == NAVDIR_PREVIOUS) {
            to = from - 1;
        } else if (direction != NAVDIR_FIRSTCHILD && direction != NAVDIR_LASTCHILD) {
            to = neighbour(from, direction);
        }
        if (to < DISPLAY_CHILD || to > LAST_CHILD) return S_FALSE;
        end->vt = VT_I4;
        end->lVal = to;
        return S_OK;
    }
    // What is drawn at the point: a key, the display, or, on the background around them, the client itself.
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* found) override {
        if (!found) return E_POINTER;
        found->vt = VT_EMPTY;
        POINT point{x, y};
        ScreenToClient(window, &point);
        RECT client;
        GetClientRect(window, &client);
        if (!PtInRect(&client, point)) return S_FALSE;
        const int scale = currentFaceScale();
        const std::int16_t faceX = faceCoordinate(point.x, scale), faceY = faceCoordinate(point.y, scale);
        found->vt = VT_I4;
        found->lVal = CHILDID_SELF;
        for (LONG id = DISPLAY_CHILD; id <= LAST_CHILD; ++id) {
            const FaceRect r = rectOf(id);
            if (faceX >= r.x && faceX < r.x + r.width && faceY >= r.y && faceY < r.y + r.height) found->lVal = id;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        const LONG id = childOf(child);
        if (id < 0) return E_INVALIDARG;
        if (!isKey(id)) return DISP_E_MEMBERNOTFOUND;
        PostMessageA(window, PRESS_MESSAGE, static_cast<WPARAM>(id - FIRST_KEY_CHILD), 0);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    // Starts at 1 for the program's own hold. Release deletes nothing at any count, as the object
    // is static.
    LONG references_ = 1;
};

ClientArea clientArea;
DisplayText valueShown;  // the display's value as the last paint told listeners

// Says what the shell has to say of the keys handled since it was last asked: the display's name becomes it,
// and listeners hear the name change.
void announce(HWND window) {
    const SpokenText said = takeAnnouncement();
    if (said.length == 0) return;
    const bool again = announced.any && std::strcmp(said.text.data(), announced.said.text.data()) == 0;
    announced.marked = again && !announced.marked;
    announced.said = said;
    announced.any = true;
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_CLIENT, DISPLAY_CHILD);
}

}  // namespace

bool answerAccessibility(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_GETOBJECT:
        // Only ever sent (a posted copy never gets here, message_guard.h): the answer goes back to the asker.
        if (static_cast<LONG>(lParam) != OBJID_CLIENT || !loadAccessibility()) return false;
        clientArea.window = window;
        result = lresultFromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(&clientArea));
        return true;
    case WM_SETFOCUS: NotifyWinEvent(EVENT_OBJECT_FOCUS, window, OBJID_CLIENT, DISPLAY_CHILD); return false;
    case PRESS_MESSAGE:
        pressAccessibleKey(static_cast<int>(wParam));
        result = 0;
        return true;
    case WM_TIMER:
        if (wParam != ANNOUNCE_TIMER) return false;
        // A timer message comes only once no posted message, key, press or paint is queued.
        KillTimer(window, ANNOUNCE_TIMER);
        announce(window);
        result = 0;
        return true;
    default: return false;
    }
}

void accessibleAfterInput(HWND window) {
    if (HIWORD(GetQueueStatus(QS_KEY | QS_MOUSEBUTTON | QS_POSTMESSAGE | QS_PAINT | QS_SENDMESSAGE)) != 0) {
        SetTimer(window, ANNOUNCE_TIMER, USER_TIMER_MINIMUM, nullptr);
        return;
    }
    announce(window);
}

void accessibleAfterPaint(HWND window) {
    const DisplayText shown = displayText(false);
    if (std::strcmp(shown.text.data(), valueShown.text.data()) == 0) return;
    valueShown = shown;
    // While the display has the focus its name change says the new value already: NVDA would speak a
    // focused object's value change as well, a second time.
    if (GetFocus() != window) NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, window, OBJID_CLIENT, DISPLAY_CHILD);
}

}  // namespace zifferon
