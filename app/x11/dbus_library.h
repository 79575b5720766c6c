// libdbus as the screen-reader bridge uses it, loaded with dlopen when the bridge starts: the program is not
// linked with it, so a start without an accessibility bus never maps it. The functions keep libdbus's own
// names and types (from its headers); this part only finds them and does not call any of them itself.
#pragma once

#include <dbus/dbus.h>

namespace zifferon {

// clang-format off
#define ZIFFERON_DBUS_FUNCTIONS(F)                                                                              \
    F(dbus_threads_init_default) F(dbus_error_init) F(dbus_error_free)                                          \
    F(dbus_connection_open_private) F(dbus_connection_close) F(dbus_connection_unref)                          \
    F(dbus_connection_set_exit_on_disconnect) F(dbus_connection_set_watch_functions)                          \
    F(dbus_connection_dispatch) F(dbus_connection_get_dispatch_status) F(dbus_connection_get_is_connected) \
    F(dbus_connection_get_outgoing_size) F(dbus_connection_send) F(dbus_connection_send_with_reply)            \
    F(dbus_watch_get_unix_fd) F(dbus_watch_get_flags) F(dbus_watch_get_enabled) F(dbus_watch_handle)           \
    F(dbus_connection_try_register_fallback) F(dbus_connection_add_filter) \
    F(dbus_bus_set_unique_name) F(dbus_bus_add_match)                                                          \
    F(dbus_pending_call_set_notify) F(dbus_pending_call_steal_reply) F(dbus_pending_call_unref)                \
    F(dbus_message_new_method_call) F(dbus_message_new_method_return) F(dbus_message_new_error)                \
    F(dbus_message_new_signal) F(dbus_message_unref) F(dbus_message_get_type) F(dbus_message_get_interface)    \
    F(dbus_message_set_no_reply) F(dbus_message_set_auto_start) F(dbus_message_has_signature)                  \
    F(dbus_message_get_member) F(dbus_message_get_path) F(dbus_message_is_signal) F(dbus_message_get_args)     \
    F(dbus_message_iter_init) F(dbus_message_iter_init_append) F(dbus_message_iter_append_basic)               \
    F(dbus_message_iter_open_container) F(dbus_message_iter_close_container)                                   \
    F(dbus_message_iter_get_arg_type) F(dbus_message_iter_get_basic) F(dbus_message_iter_recurse)              \
    F(dbus_message_iter_next)
// clang-format on

struct DbusLibrary {
#define ZIFFERON_DBUS_POINTER(name) decltype(&::name) name;
    ZIFFERON_DBUS_FUNCTIONS(ZIFFERON_DBUS_POINTER)
#undef ZIFFERON_DBUS_POINTER
};

// libdbus-1.so.3 loaded and every function above found in it, or nullptr (and nothing kept loaded).
const DbusLibrary* loadDbusLibrary();

}  // namespace zifferon
