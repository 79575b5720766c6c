#!/bin/sh
# Installs the .deb with dpkg -i, as a person would, but into a throwaway root in SCRATCH with a package
# database of its own, so the machine itself is never changed: there the calculator is in the menu, on PATH
# and in man, and starts and shows its face; then dpkg purges it and no file of it is left. The libraries it
# links come from the machine, so dpkg is told not to look for them in the empty database, and the machine's
# own database is asked instead. Without root, dpkg installs the files as the user's own.
# Usage: install_deb.sh DEB_DIR SCRATCH SCREENSHOT WINDOW_SCREENSHOT_SCRIPT
set -eu
deb_dir=$1
scratch=$2
screenshot=$3
window_screenshot=$4
. "$(dirname "$0")/faults.sh"
needs_deb "$deb_dir"
needs dpkg:dpkg dpkg-query:dpkg desktop-file-validate:desktop-file-utils man:man-db compare:imagemagick
why=$(sh "$window_screenshot" --tools 2>&1) || { echo "skipped: $why"; exit 77; }

set -- "$deb_dir"/zifferon_*.deb
deb=$1
rm -rf "$scratch"
mkdir -p "$scratch"
root=$scratch/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
: >"$admin/status"
: >"$admin/available"
not_root=
[ "$(id -u)" -eq 0 ] || not_root=--force-not-root
in_root() { timeout 120 dpkg $not_root --root="$root" --log="$scratch/dpkg.log" "$@"; }
state() { dpkg-query --admindir="$admin" -W -f="\${db:Status-$1}" zifferon 2>/dev/null || true; }
# The machine's own traces of a zifferon: its files and its package database.
machine() {
    find /usr /etc /opt /var/lib/dpkg -xdev -name '*zifferon*' 2>/dev/null | LC_ALL=C sort
    dpkg-query -W -f='${db:Status-Status}\n' zifferon 2>/dev/null || true
}
machine >"$scratch/machine.before"

# Each dependency, "name" or "name (op version)", is installed on the machine in a version that satisfies it.
dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ *$//' | grep . >"$scratch/depends"
while read -r name constraint; do
    have=$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null) || { fault "the machine lacks $name"; continue; }
    [ -n "$constraint" ] || continue
    op=$(printf '%s' "$constraint" | sed 's/^(\([<>=]*\) *\(.*\))$/\1/')
    want=$(printf '%s' "$constraint" | sed 's/^(\([<>=]*\) *\(.*\))$/\2/')
    dpkg --compare-versions "$have" "$op" "$want" || fault "the machine has $name $have, the package wants $constraint"
done <"$scratch/depends"

in_root --force-depends -i "$deb" >"$scratch/install.log" 2>&1 || fault "dpkg -i failed:
$(cat "$scratch/install.log")"
[ "$(state Abbrev)" = "ii " ] || fault "after dpkg -i the package's state is '$(state Abbrev)', not installed"

# The root as the program's environment: its programs first on PATH, its man pages for man, its data for menus.
PATH=$root/usr/bin:$PATH
MANPATH=$root/usr/share/man
XDG_DATA_DIRS=$root/usr/share
export PATH MANPATH XDG_DATA_DIRS

# In the menu: the entry where menus look for it, valid, starting the program found on PATH.
entry=$(find "$root/usr/share/applications" -name '*.desktop' -exec grep -lx 'Name=Zifferon' {} + 2>/dev/null || true)
wm_class=
if [ -z "$entry" ]; then
    fault "no menu entry named Zifferon in usr/share/applications"
else
    desktop-file-validate "$entry" || fault "the installed menu entry does not validate"
    exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
    [ "$(command -v "$exec_program")" = "$root/usr/bin/zifferon" ] ||
        fault "the menu entry's Exec=$exec_program is not usr/bin/zifferon on PATH"
fi

for page in zifferon zifferon-keys; do
    [ "$(man -w "$page" 2>/dev/null)" = "$root/usr/share/man/man1/$page.1.gz" ] || fault "man does not find $page(1)"
done

got=$(zifferon-keys 'H ff * 2 =') || fault "zifferon-keys from PATH failed"
[ "$got" = 0x1FE ] || fault "zifferon-keys 'H ff * 2 =' printed '$got', not 0x1FE"

# It starts, with a window of the WM class that the menu entry promises, and shows the README's face.
if sh "$window_screenshot" "$root/usr/bin/zifferon" "$scratch/window.png" "$wm_class"; then
    compare -metric AE "$screenshot" "$scratch/window.png" null: 2>"$scratch/compare.log" ||
        fault "the installed program's window differs from $screenshot in $(cat "$scratch/compare.log") pixels"
else
    fault "the installed zifferon showed no window"
fi

in_root --purge zifferon >"$scratch/purge.log" 2>&1 || fault "dpkg --purge failed:
$(cat "$scratch/purge.log")"
case $(state Status) in
    "" | not-installed) ;;
    *) fault "after dpkg --purge the package's state is '$(state Status)'" ;;
esac
left=$(find "$root" -path "$admin" -prune -o ! -type d -print)
[ -z "$left" ] || fault "dpkg --purge left files behind:
$left"

machine >"$scratch/machine.after"
diff -u "$scratch/machine.before" "$scratch/machine.after" >"$scratch/diff" || fault "the machine itself changed:
$(cat "$scratch/diff")"

[ "$faults" -eq 0 ] || exit 1
echo "installed into $root, found in the menu, PATH and man, started, and purged without a trace"
