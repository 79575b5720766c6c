// Built only by the tests that expect it to fail: code with the include paths of a part that must not see
// HIDDEN_HEADER. If it compiles, the fence around the engine's steps or around the shell is down.
#include HIDDEN_HEADER

int main() { return 0; }
