# Builds for WebAssembly with WASI (wasm32-wasi) with Debian's clang-14, wasi-libc and the wasm32 libc++
# (clang-14, lld-14, wasi-libc, libc++-14-dev-wasm32, libc++abi-14-dev-wasm32, libclang-rt-14-dev-wasm32).
# CMake 3.25 knows no WASI platform, so the system is Generic; the programs come out as .wasm files, the
# page's module and zifferon-keys.wasm, which node's WASI runs.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)

find_program(CMAKE_CXX_COMPILER NAMES clang++-14 REQUIRED)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# Debian's wasm32 libc++ is built without exceptions.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions")
set(CMAKE_EXECUTABLE_SUFFIX_CXX .wasm)
set(ZIFFERON_WEB ON CACHE BOOL "Build the browser page and the WebAssembly zifferon-keys")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# CXXFLAGS, CPPFLAGS and LDFLAGS in the environment are for the machine's own compiler (a distribution's
# build sets them): a cross build takes none of them, and -DCMAKE_CXX_FLAGS=... gives it flags of its own.
foreach(variable CXXFLAGS CPPFLAGS LDFLAGS)
  unset(ENV{${variable}})
endforeach()
