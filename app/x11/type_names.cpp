// The C++ runtime linked into the window names an uncaught exception's type before it aborts, and for that
// one message it would bring its demangler, a third of the runtime's code, which every start maps. The link
// puts this one in its place: it declines every name, and the message names the type as the compiler
// writes it, "St9bad_alloc" for std::bad_alloc.
#include <cstddef>

extern "C" char* __wrap___cxa_demangle(const char*, char*, std::size_t*, int* status) {
    if (status) *status = -2;  // not a name it can read: the caller prints the name as it is
    return nullptr;
}
