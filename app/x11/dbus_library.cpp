/*
 * Opens libdbus at run time and fills one static table with its function pointers, handing the
 * table out only when every lookup has succeeded.
 */
#include "dbus_library.h"

#include <dlfcn.h>

namespace zifferon {

const DbusLibrary* loadDbusLibrary() {
    static DbusLibrary library;
    static bool loaded = false;
    if (loaded) return &library;
    void* handle = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    bool complete = true;
#define ZIFFERON_DBUS_FIND(name)                                              \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
    complete = complete && library.name != nullptr;
    ZIFFERON_DBUS_FUNCTIONS(ZIFFERON_DBUS_FIND)
#undef ZIFFERON_DBUS_FIND
    if (!complete) {
        dlclose(handle);
        return nullptr;
    }
    // Set only after a full table, so a failed attempt is repeated by the next call.
    loaded = true;
    return &library;
}

}  // namespace zifferon
