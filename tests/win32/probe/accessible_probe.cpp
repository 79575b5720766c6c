// A screen reader's view of the running Zifferon window through MSAA, from another process, for the Wine
// tests; one "name value" line each, texts in UTF-8:
//   read              the client object and each child: name, role, state, value, description, default
//                     action, shortcut, location, and which child the hit test finds at its middle; and
//                     what the hit test finds at a few face points between the keys
//   navigate          accNavigate from the client and from each child in each of the eight directions
//   press NAME=SAYS   presses each key by name with accDoDefaultAction and waits for the display's name
//                     change (an out-of-context WinEvent); where SAYS is not empty, until the name says SAYS
//                     (a no-break space behind it left out); reports each name heard, then the display's
//                     name, value and description
//   flood N           posts the window N WM_GETOBJECT requests for its client object, as no client sends
//                     them, each thousand followed by an Escape typed and its name change waited for; counts
//                     the global atoms before and after
//   register          registers a window class of its own, as every new program does
// It decides nothing about what is right; the tests do.
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void report(const char* name, const std::string& value) { std::printf("%s %s\n", name, value.c_str()); }
void report(const char* name, long value) { std::printf("%s %ld\n", name, value); }

// "name.7": a fact about child 7.
struct Fact {
    char text[48];
    Fact(const char* what, long id) { std::snprintf(text, sizeof text, "%s.%ld", what, id); }
};

std::string narrow(BSTR text) {
    std::string out;
    if (text) {
        char bytes[1024] = "";
        WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr);
        out = bytes;
        SysFreeString(text);
    }
    return out;
}

// A name as it is spoken: without the no-break space that marks an announcement said again.
std::string spoken(std::string name) {
    constexpr char NO_BREAK_SPACE[] = "\xC2\xA0";
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, NO_BREAK_SPACE) == 0) name.resize(name.size() - 2);
    return name;
}

VARIANT child(long id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

HWND zifferonWindow() {
    for (int tries = 0; tries < 400; ++tries) {
        if (const HWND window = FindWindowA("Zifferon", "Zifferon")) return window;
        Sleep(50);
    }
    return nullptr;
}

std::string nameOf(IAccessible* object, long id) {
    BSTR name = nullptr;
    object->get_accName(child(id), &name);
    return narrow(name);
}

int read(IAccessible* object, HWND window) {
    long count = 0;
    object->get_accChildCount(&count);
    report("count", count);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    char client[32];
    std::snprintf(client, sizeof client, "%ld %ld", origin.x, origin.y);
    report("client", client);
    for (long id = 0; id <= count; ++id) {
        report(Fact("name", id).text, nameOf(object, id));
        VARIANT role, state;
        VariantInit(&role);
        VariantInit(&state);
        if (object->get_accRole(child(id), &role) == S_OK) report(Fact("role", id).text, role.lVal);
        if (object->get_accState(child(id), &state) == S_OK) report(Fact("state", id).text, state.lVal);
        BSTR text = nullptr;
        if (object->get_accValue(child(id), &text) == S_OK) report(Fact("value", id).text, narrow(text));
        if (object->get_accDescription(child(id), &text) == S_OK) report(Fact("description", id).text, narrow(text));
        if (object->get_accDefaultAction(child(id), &text) == S_OK) report(Fact("action", id).text, narrow(text));
        if (object->get_accKeyboardShortcut(child(id), &text) == S_OK) report(Fact("shortcut", id).text, narrow(text));
        long left = 0, top = 0, width = 0, height = 0;
        if (object->accLocation(&left, &top, &width, &height, child(id)) == S_OK) {
            char location[64];
            std::snprintf(location, sizeof location, "%ld %ld %ld %ld", left, top, width, height);
            report(Fact("location", id).text, location);
            VARIANT found;
            VariantInit(&found);
            if (object->accHitTest(left + width / 2, top + height / 2, &found) == S_OK && found.vt == VT_I4) {
                report(Fact("hit", id).text, found.lVal);
            }
        }
    }
    VARIANT focus;
    VariantInit(&focus);
    if (object->get_accFocus(&focus) == S_OK && focus.vt == VT_I4) report("focus", focus.lVal);
    // The face's margin at its top left corner, the gap between DEC and HEX, and the gap left of the tall =.
    const POINT between[] = {{0, 0}, {26, 24}, {98, 124}};
    for (const POINT& at : between) {
        VARIANT found;
        VariantInit(&found);
        char name[32];
        std::snprintf(name, sizeof name, "hitAt.%ld.%ld", at.x, at.y);
        if (object->accHitTest(origin.x + at.x, origin.y + at.y, &found) == S_OK && found.vt == VT_I4) {
            report(name, found.lVal);
        }
    }
    return 0;
}

int navigate(IAccessible* object) {
    for (long id = 0; id <= 41; ++id) {
        for (long direction = NAVDIR_UP; direction <= NAVDIR_LASTCHILD; ++direction) {
            VARIANT end;
            VariantInit(&end);
            const HRESULT result = object->accNavigate(direction, child(id), &end);
            char name[32];
            std::snprintf(name, sizeof name, "nav.%ld.%ld", id, direction);
            if (result == S_OK && end.vt == VT_I4) {
                report(name, end.lVal);
            } else {
                report(name, result == S_FALSE ? "none" : "failed");
            }
        }
    }
    return 0;
}

// The display's name changes heard, in order, with the name each gave when it was heard.
HWND watched = nullptr;
IAccessible* watchedObject = nullptr;
std::vector<std::string> namesHeard;

void CALLBACK heard(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG id, DWORD, DWORD) {
    if (window != watched || object != OBJID_CLIENT || id != 1 || event != EVENT_OBJECT_NAMECHANGE) return;
    namesHeard.push_back(watchedObject ? nameOf(watchedObject, 1) : std::string());
}

// Handles messages (the WinEvents come as messages) until a name change is heard after the count given and,
// unless says is empty, the display's name says says; false after fifteen seconds, before the test gives up
// on the probe.
bool waitForName(std::size_t after, const std::string& says) {
    const DWORD end = GetTickCount() + 15000;
    while (GetTickCount() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        if (namesHeard.size() > after && (says.empty() || spoken(namesHeard.back()) == says)) return true;
    }
    return false;
}

HWINEVENTHOOK hearNameChanges(DWORD process) {
    const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr, heard,
                                               process, 0, WINEVENT_OUTOFCONTEXT);
    report("hooked", hook ? 1 : 0);
    return hook;
}

int press(IAccessible* object, DWORD process, int count, char** arguments) {
    const HWINEVENTHOOK hook = hearNameChanges(process);
    for (int i = 0; i < count; ++i) {
        const char* equals = std::strchr(arguments[i], '=');
        const std::string name(arguments[i],
                               equals ? static_cast<std::size_t>(equals - arguments[i]) : std::strlen(arguments[i]));
        const std::string says = equals ? std::string(equals + 1) : std::string();
        long key = -1;
        for (long id = 2; id <= 41 && key < 0; ++id) {
            if (nameOf(object, id) == name) key = id;
        }
        const std::size_t heardBefore = namesHeard.size();
        const HRESULT done = key > 0 ? object->accDoDefaultAction(child(key)) : E_INVALIDARG;
        report(Fact("pressed", i).text, done == S_OK ? "ok" : "failed");
        if (done != S_OK) return 1;
        if (!waitForName(heardBefore, says)) {
            report(Fact("timeout", i).text, nameOf(object, 1));
            return 1;
        }
    }
    for (std::size_t i = 0; i < namesHeard.size(); ++i) report(Fact("heard", static_cast<long>(i)).text, namesHeard[i]);
    BSTR text = nullptr;
    object->get_accValue(child(1), &text);
    report("value.1", narrow(text));
    report("name.1", nameOf(object, 1));
    text = nullptr;
    if (object->get_accDescription(child(1), &text) == S_OK) report("description.1", narrow(text));
    report("nameChanges", static_cast<long>(namesHeard.size()));
    if (hook) UnhookWinEvent(hook);
    return 0;
}

// The global atoms there are now: each name a WM_GETOBJECT's answer makes for its client takes one.
long countAtoms() {
    long count = 0;
    wchar_t name[256];
    for (unsigned atom = 0xC000; atom <= 0xFFFF; ++atom) {
        if (GlobalGetAtomNameW(static_cast<ATOM>(atom), name, 256) > 0) ++count;
    }
    return count;
}

int flood(HWND window, DWORD process, long requests) {
    report("atoms.before", countAtoms());
    const HWINEVENTHOOK hook = hearNameChanges(process);
    long posted = 0;
    while (posted < requests) {
        for (long i = 0; i < 1000 && posted < requests; ++i, ++posted) {
            if (!PostMessageW(window, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT))) break;
        }
        // The window takes its posted messages in order: once the Escape typed after them is said, every
        // request before it has been handled.
        const std::size_t heardBefore = namesHeard.size();
        PostMessageW(window, WM_CHAR, 0x1B, 0);
        if (!waitForName(heardBefore, "")) break;
    }
    report("posted", posted);
    report("atoms.after", countAtoms());
    report("alive", IsWindow(window) ? 1 : 0);
    if (hook) UnhookWinEvent(hook);
    return 0;
}

int registerClass() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"ZifferonProbeClass";
    report("registered", RegisterClassW(&windowClass) ? 1 : 0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string command = argv[1];
    if (command == "register") return registerClass();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const HWND window = zifferonWindow();
    report("found", window ? 1 : 0);
    if (!window) return 1;
    watched = window;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    int result = 0;
    if (command == "flood") {
        result = argc == 3 ? flood(window, process, std::strtol(argv[2], nullptr, 10)) : 2;
    } else {
        IAccessible* object = nullptr;
        const HRESULT got = AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                                       reinterpret_cast<void**>(&object));
        report("object", got == S_OK && object ? 1 : 0);
        if (!object) return 1;
        watchedObject = object;
        if (command == "read") {
            result = read(object, window);
        } else if (command == "navigate") {
            result = navigate(object);
        } else {
            result = press(object, process, argc - 2, argv + 2);
        }
        object->Release();
    }
    std::fflush(stdout);
    return result;
}
