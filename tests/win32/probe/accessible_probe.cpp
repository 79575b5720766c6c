// A screen reader's view of the running Zifferon window through MSAA, from another process, for the Wine
// tests; one "name value" line each:
//   read              the client object and each child: name, role, state, value, description, default
//                     action, shortcut, location, and which child the hit test finds at its middle
//   press NAME=SAYS   presses each key by name with accDoDefaultAction; where SAYS is not empty, waits for
//                     the display's name change (an out-of-context WinEvent) until the display says SAYS
// It decides nothing about what is right; the tests do.
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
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
        for (const wchar_t* c = text; *c; ++c) out += static_cast<char>(*c < 128 ? *c : '?');
        SysFreeString(text);
    }
    return out;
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
    return 0;
}

// The display's name changes heard, in order.
HWND watched = nullptr;
std::vector<long> nameChanges, valueChanges;

void CALLBACK heard(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG id, DWORD, DWORD) {
    if (window != watched || object != OBJID_CLIENT) return;
    if (event == EVENT_OBJECT_NAMECHANGE) nameChanges.push_back(id);
    if (event == EVENT_OBJECT_VALUECHANGE) valueChanges.push_back(id);
}

// Handles messages (the WinEvents come as messages) until a name change is heard after the count given and the
// display says says; false after fifteen seconds, before the test gives up on the probe.
bool waitForName(IAccessible* object, std::size_t after, const std::string& says) {
    const DWORD end = GetTickCount() + 15000;
    while (GetTickCount() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        if (nameChanges.size() > after && nameOf(object, 1) == says) return true;
    }
    return false;
}

int press(IAccessible* object, DWORD process, int count, char** arguments) {
    const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, heard,
                                               process, 0, WINEVENT_OUTOFCONTEXT);
    report("hooked", hook ? 1 : 0);
    for (int i = 0; i < count; ++i) {
        const char* equals = std::strchr(arguments[i], '=');
        const std::string name(arguments[i],
                               equals ? static_cast<std::size_t>(equals - arguments[i]) : std::strlen(arguments[i]));
        const std::string says = equals ? std::string(equals + 1) : std::string();
        long key = -1;
        for (long id = 2; id <= 41 && key < 0; ++id) {
            if (nameOf(object, id) == name) key = id;
        }
        const std::size_t heardBefore = nameChanges.size();
        const HRESULT done = key > 0 ? object->accDoDefaultAction(child(key)) : E_INVALIDARG;
        report(Fact("pressed", i).text, done == S_OK ? "ok" : "failed");
        if (done != S_OK) return 1;
        if (!says.empty() && !waitForName(object, heardBefore, says)) {
            report(Fact("timeout", i).text, nameOf(object, 1));
            return 1;
        }
    }
    BSTR value = nullptr;
    object->get_accValue(child(1), &value);
    report("value.1", narrow(value));
    report("name.1", nameOf(object, 1));
    report("nameChanges", static_cast<long>(nameChanges.size()));
    report("valueChanges", static_cast<long>(valueChanges.size()));
    if (hook) UnhookWinEvent(hook);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const HWND window = zifferonWindow();
    report("found", window ? 1 : 0);
    if (!window) return 1;
    watched = window;
    IAccessible* object = nullptr;
    const HRESULT got = AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                                   reinterpret_cast<void**>(&object));
    report("object", got == S_OK && object ? 1 : 0);
    if (!object) return 1;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    const std::string command = argv[1];
    const int result = command == "read" ? read(object, window) : press(object, process, argc - 2, argv + 2);
    object->Release();
    std::fflush(stdout);
    return result;
}
