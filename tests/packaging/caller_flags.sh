#!/bin/sh
# The caller's flags win: configured with CXXFLAGS that set -D_FORTIFY_SOURCE=3, as a distribution's do,
# every compile keeps that level, with no -U_FORTIFY_SOURCE or level 2 of the project's after it; without
# one, the project's level 2 is there. ZIFFERON_STATIC_XCB=OFF links the window with XCB's shared libraries,
# and by default with their archives. Configuring alone shows it: the compile commands and the link line.
# Usage: caller_flags.sh SOURCE_DIR SCRATCH
set -eu
source=$1
scratch=$2
. "$(dirname "$0")/faults.sh"
rm -rf "$scratch"
mkdir -p "$scratch"

# configure NAME CXXFLAGS OPTION...: configures the programs alone into SCRATCH/NAME.
configure() {
    name=$1
    flags=$2
    shift 2
    env CXXFLAGS="$flags" cmake -S "$source" -B "$scratch/$name" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DBUILD_TESTING=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "$@" >"$scratch/$name.log" 2>&1 ||
        fault "configure $name failed:
$(tail -n 20 "$scratch/$name.log")"
}
# The compile command of the engine's keys.cpp, and the window's link line.
compile_of() { grep -F '"command":' "$scratch/$1/compile_commands.json" | grep -F 'engine/keys.cpp' | head -n 1; }
link_of() { sed -n '/^build app\/zifferon:/,/^$/p' "$scratch/$1/build.ninja"; }

configure distribution "-O2 -D_FORTIFY_SOURCE=3" -DZIFFERON_STATIC_XCB=OFF
configure plain ""
command=$(compile_of distribution)
case $command in *-D_FORTIFY_SOURCE=3*) ;; *) fault "the caller's -D_FORTIFY_SOURCE=3 is not in: $command" ;; esac
case $command in *_FORTIFY_SOURCE=2* | *-U_FORTIFY_SOURCE*) fault "the project overrides the caller's level: $command" ;; esac
command=$(compile_of plain)
case $command in *-D_FORTIFY_SOURCE=2*) ;; *) fault "without a level from the caller there is no -D_FORTIFY_SOURCE=2: $command" ;; esac

link_of distribution | grep -q 'libxcb-randr\.a' && fault "ZIFFERON_STATIC_XCB=OFF still links libxcb-randr.a"
link_of distribution | grep -qE 'libxcb-randr\.so|-lxcb-randr' || fault "ZIFFERON_STATIC_XCB=OFF does not link the shared libxcb-randr"
if [ -f "$(pkg-config --variable=libdir xcb-randr)/libxcb-randr.a" ]; then
    link_of plain | grep -q 'libxcb-randr\.a' || fault "by default the window does not link libxcb-randr.a"
fi
[ "$faults" -eq 0 ] || exit 1
rm -rf "$scratch"
echo "a caller's _FORTIFY_SOURCE level stands; ZIFFERON_STATIC_XCB switches the XCB archives"
