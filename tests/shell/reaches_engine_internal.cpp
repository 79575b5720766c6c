// Built only by the test that expects it to fail: code beside the shell and the backends including one of
// the engine's own headers. If it compiles, the engine's steps are within reach of callers again.
#include ENGINE_INTERNAL_HEADER

int main() { return 0; }
