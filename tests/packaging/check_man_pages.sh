#!/bin/sh
# The man pages: man renders each without a warning, whatis can read its NAME line, the page of
# zifferon-keys describes every option the driver itself lists when it refuses one, and each page's
# EXIT STATUS lists the code its program gives for a failed start.
# Usage: check_man_pages.sh ZIFFERON ZIFFERON_KEYS MAN_DIR
set -eu
window=$1
keys=$2
dir=$3
. "$(dirname "$0")/faults.sh"
needs man:man-db lexgrog:man-db

for page in "$dir/zifferon.1.gz" "$dir/zifferon-keys.1.gz"; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -P cat -l "$page" 2>&1 >/dev/null) ||
        fault "$page: man failed"
    [ -z "$warnings" ] || fault "$page: man warns:
$warnings"
    lexgrog "$page" >/dev/null || fault "$page: whatis cannot read its NAME section"
done

# The driver names its options in the message for an unknown one: "... (known: --trace, --no-paint, --)".
if message=$("$keys" --no-such-option 2>&1 </dev/null); then
    fault "zifferon-keys accepted --no-such-option"
else
    keys_code=$?
fi
known=$(printf '%s\n' "$message" | sed -n 's/.*(known: \(.*\))$/\1/p' | tr -d ,)
[ -n "$known" ] || fault "cannot read the options from the driver's message: $message"
for option in $known; do
    roff=".B $(printf '%s' "$option" | sed 's/-/\\-/g')"
    gzip -dc "$dir/zifferon-keys.1.gz" | grep -qxF -- "$roff" ||
        fault "zifferon-keys(1) has no item '$roff' for the option $option"
done

# documents PAGE CODE: the page's EXIT STATUS section has an item for CODE.
documents() {
    gzip -dc "$dir/$1.1.gz" | sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' | grep -qx "\.B $2"
}
window_code=0
env -u DISPLAY timeout 10 "$window" >/dev/null 2>&1 || window_code=$?
documents zifferon "$window_code" || fault "zifferon(1) does not list exit code $window_code (no display)"
[ -z "${keys_code:-}" ] || documents zifferon-keys "$keys_code" ||
    fault "zifferon-keys(1) does not list exit code $keys_code (unknown option)"

[ "$faults" -eq 0 ] || exit 1
echo "man pages render without warnings and describe the options: $known"
