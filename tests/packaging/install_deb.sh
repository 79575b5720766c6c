#!/bin/sh
# Installs the .deb into this machine with dpkg -i, as a person would: the calculator is then in the menu,
# on PATH and in man, and starts and shows its face; then purges it and checks that no file of it is left
# and none was added elsewhere. Needs root: skipped (exit 77) otherwise, and skipped when a zifferon
# package is on the machine already, which this test would replace and remove.
# Usage: install_deb.sh DEB_DIR SCRATCH SCREENSHOT WINDOW_SCREENSHOT_SCRIPT (SCREENSHOT may be empty)
set -eu
deb_dir=$1
scratch=$2
screenshot=$3
window_screenshot=$4

if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: installing a package needs root"
    exit 77
fi
state=$(dpkg-query -W -f='${db:Status-Status}' zifferon 2>/dev/null || true)
case $state in
    "" | not-installed) ;;
    *)
        echo "skipped: a zifferon package is on this machine already ($state)"
        exit 77
        ;;
esac

set -- "$deb_dir"/*.deb
deb=$1
rm -rf "$scratch"
mkdir -p "$scratch"
faults=0
fault() {
    echo "FAULT: $*"
    faults=$((faults + 1))
}

# Where a package's files and the traces of its install go; the paths only, since the triggers that an
# install sets off (menu, icon and man caches) may rewrite files in place.
snapshot() { find /usr /etc /opt /var/lib/dpkg/info -xdev 2>/dev/null | LC_ALL=C sort >"$1"; }
snapshot "$scratch/before"

installed=
purge() { timeout 120 dpkg --purge zifferon >"$scratch/purge.log" 2>&1; }
# A test that fails half-way still takes the package off the machine.
trap '[ -z "$installed" ] || purge || true' EXIT
installed=yes
timeout 120 dpkg -i "$deb" >"$scratch/install.log" 2>&1 || fault "dpkg -i failed:
$(cat "$scratch/install.log")"

state=$(dpkg-query -W -f='${db:Status-Abbrev}' zifferon 2>/dev/null || true)
[ "$state" = "ii " ] || fault "after dpkg -i the package's state is '$state', not installed"

# In the menu: the entry where menus look for it, valid, starting the program found on PATH.
entry=$(find /usr/share/applications -name '*.desktop' -exec grep -lx 'Name=Zifferon' {} +)
if [ -z "$entry" ]; then
    fault "no menu entry named Zifferon in /usr/share/applications"
else
    desktop-file-validate "$entry" || fault "the installed menu entry does not validate"
    exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
    [ "$(command -v "$exec_program")" = /usr/bin/zifferon ] ||
        fault "the menu entry's Exec=$exec_program is not /usr/bin/zifferon on PATH"
fi

for page in zifferon zifferon-keys; do
    [ "$(man -w "$page" 2>/dev/null)" = "/usr/share/man/man1/$page.1.gz" ] || fault "man does not find $page(1)"
done

got=$(zifferon-keys 'H ff * 2 =') || fault "zifferon-keys from PATH failed"
[ "$got" = 0x1FE ] || fault "zifferon-keys 'H ff * 2 =' printed '$got', not 0x1FE"

# It starts, with a window of the WM class that the menu entry promises, and shows the face that the build
# photographed.
if sh "$window_screenshot" /usr/bin/zifferon "$scratch/window.png" "${wm_class:-}"; then
    if [ -n "$screenshot" ]; then
        compare -metric AE "$screenshot" "$scratch/window.png" null: 2>"$scratch/compare.log" ||
            fault "the installed program's window differs from the build's screenshot in $(cat "$scratch/compare.log") pixels"
    fi
else
    fault "the installed zifferon showed no window"
fi

if purge; then
    installed=
else
    fault "dpkg --purge failed:
$(cat "$scratch/purge.log")"
fi
state=$(dpkg-query -W -f='${db:Status-Status}' zifferon 2>/dev/null || true)
case $state in
    "" | not-installed) ;;
    *) fault "after dpkg --purge the package's state is '$state'" ;;
esac
snapshot "$scratch/after"
diff -u "$scratch/before" "$scratch/after" >"$scratch/diff" || fault "install and purge left the machine changed:
$(cat "$scratch/diff")"

[ "$faults" -eq 0 ] || exit 1
echo "installed, found in the menu, PATH and man, started, and purged without a trace"
