#!/bin/sh
# These sources built as a distribution builds them: configured as Debian's debhelper configures a CMake
# package (-DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr, Unix Makefiles, and Debian's hardening flags
# from dpkg-buildflags), with no network (a network namespace of its own, with loopback alone) and no X tools
# on PATH (none of the programs of the packages below) and a HOME that does not exist, as on Debian's build
# machines (so no npm cache either), then built, installed with DESTDIR and tested. The
# install puts exactly the package's files in place; no test fails, and those that cannot run there skip:
# the skips are listed, counted by the reason they gave. Nothing is written into the sources.
# Usage: distribution_build.sh SOURCE_DIR SCRATCH JOBS APP_ID "SIZES"
set -eu
source=$1
scratch=$2
jobs=$3
id=$4
sizes=$5
. "$(dirname "$0")/faults.sh"
needs dpkg-buildflags:dpkg-dev unshare:util-linux ip:iproute2
if unshare -n true 2>/dev/null; then
    isolated="unshare -n"
elif unshare -rn true 2>/dev/null; then
    isolated="unshare -rn"
else
    echo "skipped: this user cannot make a network namespace (unshare -n, unshare -rn)"
    exit 77
fi
rm -rf "$scratch"
mkdir -p "$scratch"
: >"$scratch/started"
# The tools' PATH lies in a temporary folder, as /usr/bin does, outside the build tree whose name may hold
# a space: make cannot run a make by such a name.
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
chmod 755 "$bin"  # the checks that run as the user nobody look up their tools here too

x_packages="xvfb xserver-xephyr openbox xdotool xclip x11-utils x11-xserver-utils x11-apps x11-xkb-utils xauth orca"
# shellcheck disable=SC2086
hidden=$(for package in $x_packages; do dpkg -L "$package" 2>/dev/null; done | grep -E '/s?bin/[^/]+$' | sed 's|.*/||' |
    LC_ALL=C sort -u)
# shellcheck disable=SC2086
path_without "$bin" $hidden x-window-manager x-session-manager
cxxflags="$(cd "$source" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS) $(cd "$source" &&
    DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)"
ldflags=$(cd "$source" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)

cat >"$scratch/build.sh" <<INSIDE
set -eu
ip link set lo up
if ip -o link | grep -v ': lo:'; then echo "FAULT: more than loopback in the namespace"; exit 1; fi
if command -v Xvfb; then echo "FAULT: Xvfb on PATH"; exit 1; fi
echo "CXXFLAGS=\$CXXFLAGS"
echo "LDFLAGS=\$LDFLAGS"
cmake -S "$source" -B "$scratch/build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \\
    -DCMAKE_INSTALL_SYSCONFDIR=/etc -DCMAKE_INSTALL_LOCALSTATEDIR=/var -DCMAKE_INSTALL_RUNSTATEDIR=/run \\
    -DCMAKE_EXPORT_NO_PACKAGE_REGISTRY=ON -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DFETCHCONTENT_FULLY_DISCONNECTED=ON \\
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DCMAKE_INSTALL_LIBDIR=lib/x86_64-linux-gnu
echo "configured"
cmake --build "$scratch/build" --parallel $jobs
echo "built"
DESTDIR="$scratch/destdir" cmake --install "$scratch/build"
echo "installed"
cd "$scratch/build"
ctest --parallel $jobs -E '^packaging[.]distribution_build\$' >"$scratch/ctest.log" 2>&1 || true
echo "tested"
INSIDE
if ! env -u XDG_CACHE_HOME -u ZIFFERON_NPM_CACHE HOME="$scratch/no-home" PATH="$bin" CXXFLAGS="$cxxflags" \
    LDFLAGS="$ldflags" CMAKE_BUILD_PARALLEL_LEVEL="$jobs" $isolated sh "$scratch/build.sh" >"$scratch/build.log" 2>&1; then
    tail -n 40 "$scratch/build.log"
    fault "the distribution's build did not get through: $(tail -n 1 "$scratch/build.log")"
fi
grep -E '^(CXXFLAGS|LDFLAGS)=' "$scratch/build.log" || true

if [ -d "$scratch/destdir" ]; then
    installed_files usr "$id" "$sizes" >"$scratch/expected"
    (cd "$scratch/destdir" && find . ! -type d -printf '%P %m\n') | LC_ALL=C sort >"$scratch/installed"
    diff -u "$scratch/expected" "$scratch/installed" >"$scratch/diff" || fault "the DESTDIR install differs:
$(cat "$scratch/diff")"
    echo "installed with DESTDIR: $(wc -l <"$scratch/installed") files, as the package has them"
    if command -v hardening-check >/dev/null 2>&1; then
        for program in zifferon zifferon-keys; do
            hardening-check --nocfprotection "$scratch/destdir/usr/bin/$program" >"$scratch/hardening.log" 2>&1 ||
                fault "hardening-check fails the distribution's $program:
$(cat "$scratch/hardening.log")"
        done
    fi
fi

if [ -f "$scratch/ctest.log" ]; then
    summary=$(grep -E 'tests passed, [0-9]+ tests failed out of' "$scratch/ctest.log" || true)
    [ -n "$summary" ] || fault "ctest gave no summary:
$(tail -n 20 "$scratch/ctest.log")"
    echo "ctest: $summary"
    grep -E '\((Failed|Timeout|Not Run|SEGFAULT|Exception|Child aborted|Subprocess aborted)\)' "$scratch/ctest.log" >"$scratch/failed" || true
    [ ! -s "$scratch/failed" ] || fault "tests failed in the distribution's build:
$(cat "$scratch/failed")"
    # The skipped tests, each with the reason its output gave: a script's "skipped: ..." line, the line after
    # GoogleTest's "...: Skipped", or else the last line it printed.
    sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$scratch/ctest.log" | sed 's/  # GetParam() = .*//' |
        LC_ALL=C sort >"$scratch/skipped"
    awk '
        /^[0-9]+\/[0-9]+ Test: / { name = substr($0, index($0, " Test: ") + 7); reason = last = ""; grab = 0; next }
        /^<end of output>$/ {
            if (name != "") print name "\t" (reason != "" ? reason : last != "" ? last : "(nothing said)")
            name = ""
            next
        }
        grab { if (reason == "") reason = $0; grab = 0 }
        /: Skipped$/ { grab = 1 }
        /^skipped: / { if (reason == "") reason = substr($0, 10) }
        /[^[:space:]]/ { last = $0 }
    ' "$scratch/build/Testing/Temporary/LastTest.log" | sed 's/  # GetParam() = [^\t]*//' | LC_ALL=C sort >"$scratch/reasons"
    skipped=$(wc -l <"$scratch/skipped")
    echo "skipped $skipped, by reason:"
    LC_ALL=C join -t "$(printf '\t')" "$scratch/skipped" "$scratch/reasons" | cut -f 2 | sort | uniq -c | sort -rn
fi

changed=$(find "$source" -path "$source/build*" -prune -o -path "$source/.git" -prune -o -newer "$scratch/started" -print)
[ -z "$changed" ] || fault "the build wrote into the sources:
$changed"
[ "$faults" -eq 0 ] || exit 1
echo "the distribution's build configured, built, installed and tested without a failure"
