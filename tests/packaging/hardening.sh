#!/bin/sh
# The packaged programs are built hardened: hardening-check (devscripts) passes each of them. Its check for
# control-flow protection needs every object linked to carry the IBT and SHSTK marks, which the C library's
# own start files lack on some systems (Debian 12); there it is waived, and instead each of the program's
# own objects in the build tree must carry the marks that -fcf-protection gives.
# Usage: hardening.sh DEB_DIR SCRATCH OBJECT...
set -eu
deb_dir=$1
scratch=$2
shift 2
. "$(dirname "$0")/faults.sh"
needs_deb "$deb_dir"
needs hardening-check:devscripts readelf:binutils dpkg-deb:dpkg
set -- "$deb_dir"/zifferon_*.deb "$@"
deb=$1
shift
rm -rf "$scratch"
mkdir -p "$scratch"
dpkg-deb -x "$deb" "$scratch/root"

marked() { readelf -n "$1" 2>/dev/null | grep -q 'x86 feature: IBT, SHSTK'; }
waive=
start_files_unmarked=
for start_file in Scrt1.o crti.o crtn.o; do
    path=$(c++ -print-file-name="$start_file")
    [ -f "$path" ] && ! marked "$path" && start_files_unmarked="$start_files_unmarked $start_file"
done
if [ -n "$start_files_unmarked" ]; then
    waive=--nocfprotection
    echo "the C library's start files ($start_files_unmarked ) carry no IBT/SHSTK marks: checking the program's own objects"
    # One path a line, read whole: a folder's name may hold spaces.
    find "$@" -name '*.o' | LC_ALL=C sort >"$scratch/objects"
    [ -s "$scratch/objects" ] || fault "no object files in $*"
    while IFS= read -r object; do
        marked "$object" || fault "$object carries no IBT/SHSTK marks: built without -fcf-protection"
    done <"$scratch/objects"
fi

for program in zifferon zifferon-keys; do
    # shellcheck disable=SC2086
    hardening-check $waive "$scratch/root/usr/bin/$program" || fault "hardening-check fails $program"
done
[ "$faults" -eq 0 ] || exit 1
note=
[ -z "$waive" ] || note=" (control flow checked on the program's own objects)"
echo "hardening-check passes zifferon and zifferon-keys$note"
