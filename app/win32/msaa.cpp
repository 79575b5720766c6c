/*
 * Answers MSAA clients about the client area from the shell's accessible model, through one static
 * IAccessible object. WM_GETOBJECT reaches answerAccessibility, which loads the system libraries,
 * gives the object its window and hands it out; the client's calls then name a part by child
 * number, and childOf checks that number before a table is indexed. Texts, places and the focus
 * are looked up at each call, so the object holds no copy that could go stale. A press goes the
 * other way, as a posted message that comes back through answerAccessibility. After a paint,
 * accessibleAfterPaint compares the spoken text with the last one and raises events on a change.
 */
#include "msaa.h"

#include <oleacc.h>

#include <cstring>
#include <cwchar>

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

// A new BSTR that the client receives and frees, or null when memory runs out. Text beyond
// MAX_SPOKEN_LENGTH characters is cut, and the array's extra element takes the terminator.
BSTR text(const char* ascii) {
    wchar_t wide[MAX_SPOKEN_LENGTH + 1];
    std::size_t i = 0;
    // By way of unsigned char, so that a byte above 0x7F would not be widened as a negative
    // number.
    for (; ascii[i] && i < MAX_SPOKEN_LENGTH; ++i) wide[i] = static_cast<unsigned char>(ascii[i]);
    wide[i] = L'\0';
    return sysAllocString(wide);
}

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

// The elements have no state of their own: each method maps the child number to the display or a
// table entry and answers from the shell. An out parameter is checked for null before it is
// written, and a BSTR one is cleared before the child is checked, so that a failed call leaves no
// stray pointer with the client.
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
        // The parent is the system's own object for the window frame, and the reference it returns
        // belongs to the client.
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
        // S_FALSE with a null object tells the client that the child exists but has to be asked
        // for through this object by its number. The client area is not its own child, so 0 is
        // refused like an unknown number.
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
            *name = text(spokenDisplay().text.data());
        } else {
            *name = text(keyOf(id).name);
        }
        // Each valid child has been given a text by now, so null can only mean that the allocation
        // failed.
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        if (!value) return E_POINTER;
        *value = nullptr;
        const LONG id = childOf(child);
        if (id < 0) return E_INVALIDARG;
        // Only the display has a value. It is the text as shown, while its name is the text as
        // spoken.
        if (id != DISPLAY_CHILD) return DISP_E_MEMBERNOTFOUND;
        *value = text(displayText(false).text.data());
        return *value ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        if (!description) return E_POINTER;
        *description = nullptr;
        const LONG id = childOf(child);
        if (id < 0) return E_INVALIDARG;
        if (!isKey(id)) return S_FALSE;
        *description = text(keyOf(id).description);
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
        // Zero is the normal state, and it is what the keys report.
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
        // Without the window's focus no child has it either. With it the answer is the display,
        // which must agree with get_accState and with the event sent on WM_SETFOCUS.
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
        // The client area answers with the whole face; the display and the keys replace this with
        // their own rectangles.
        FaceRect face{0, 0, FACE_WIDTH, FACE_HEIGHT};
        if (id == DISPLAY_CHILD) face = DISPLAY_FACE_RECT;
        if (isKey(id)) face = keyOf(id).face;
        const int scale = currentFaceScale();
        // Face pixels become client pixels by the scale and then screen pixels by the window's
        // position. At scale 2 a key at face x 10, 20 wide, starts 20 pixels from the client
        // area's left edge and is 40 wide.
        POINT origin{face.x * scale, face.y * scale};
        ClientToScreen(window, &origin);
        *left = origin.x;
        *top = origin.y;
        *width = face.width * scale;
        *height = face.height * scale;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        if (!end) return E_POINTER;
        end->vt = VT_EMPTY;
        const LONG from = childOf(start);
        if (from < 0) return E_INVALIDARG;
        // Stays -1 for a direction that is not handled, such as left or right, and so ends in
        // S_FALSE below.
        LONG to = -1;
        if (from == CHILDID_SELF && direction == NAVDIR_FIRSTCHILD) to = DISPLAY_CHILD;
        if (from == CHILDID_SELF && direction == NAVDIR_LASTCHILD) to = LAST_CHILD;
        if (from > CHILDID_SELF && (direction == NAVDIR_NEXT || direction == NAVDIR_DOWN)) to = from + 1;
        if (from > CHILDID_SELF && (direction == NAVDIR_PREVIOUS || direction == NAVDIR_UP)) to = from - 1;
        // The ends of the row do not wrap: next from child 41 gives 42 and previous from child 1
        // gives 0, and both are answered with S_FALSE and an empty VARIANT.
        if (to < DISPLAY_CHILD || to > LAST_CHILD) return S_FALSE;
        end->vt = VT_I4;
        end->lVal = to;
        return S_OK;
    }
    // What a press at the point would work: a key, the display (its cells copy it), or the area around them.
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* found) override {
        if (!found) return E_POINTER;
        found->vt = VT_EMPTY;
        POINT point{x, y};
        ScreenToClient(window, &point);
        RECT client;
        GetClientRect(window, &client);
        // Beyond this test the point's coordinates are not negative, so only the face's right and
        // lower edges remain to be checked.
        if (!PtInRect(&client, point)) return S_FALSE;
        const int scale = currentFaceScale();
        const auto faceX = faceCoordinate(point.x, scale), faceY = faceCoordinate(point.y, scale);
        found->vt = VT_I4;
        found->lVal = CHILDID_SELF;
        if (faceX < FACE_WIDTH && faceY < FACE_HEIGHT) {
            const int key = accessibleKeyAt(faceX, faceY);
            // A point on the face that is on no key counts as the display; the client area itself
            // is the answer only beside or below the face.
            found->lVal = key >= 0 ? FIRST_KEY_CHILD + key : DISPLAY_CHILD;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        const LONG id = childOf(child);
        if (id < 0) return E_INVALIDARG;
        if (!isKey(id)) return DISP_E_MEMBERNOTFOUND;
        // The message carries the key's index, not its child number: child 2 is sent as 0. S_OK
        // therefore comes before the key has worked, and the new display is learned from the
        // events after the paint.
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
// The spoken text last seen by accessibleAfterPaint, and whether there has been one yet.
bool announcedOnce = false;
SpokenText announced;

}  // namespace

// result is set only where true is returned; with false the window goes on handling the message.
bool answerAccessibility(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_GETOBJECT:
        // Only the low 32 bits are compared: OBJID_CLIENT is negative, and a 64-bit lParam may
        // hold it with or without its sign extended. Other object numbers, and a system without
        // the needed functions, are left to the default handling.
        if (static_cast<LONG>(lParam) != OBJID_CLIENT || !loadAccessibility()) return false;
        clientArea.window = window;
        // The value stands for the object in the client's process and must go back as the
        // message's result; wParam is passed on as it came.
        result = lresultFromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(&clientArea));
        return true;
    case WM_SETFOCUS: NotifyWinEvent(EVENT_OBJECT_FOCUS, window, OBJID_CLIENT, DISPLAY_CHILD); return false;
    case PRESS_MESSAGE:
        pressAccessibleKey(static_cast<int>(wParam));
        result = 0;
        return true;
    default: return false;
    }
}

void accessibleAfterPaint(HWND window) {
    const SpokenText spoken = spokenDisplay();
    // A paint that leaves the spoken text as it was raises no event, so repaints do not make a
    // screen reader repeat itself.
    if (announcedOnce && std::strcmp(spoken.text.data(), announced.text.data()) == 0) return;
    const bool first = !announcedOnce;
    announcedOnce = true;
    announced = spoken;
    if (first) return;  // the display as it first appears is read when a client first asks
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_CLIENT, DISPLAY_CHILD);
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, window, OBJID_CLIENT, DISPLAY_CHILD);
}

}  // namespace zifferon
