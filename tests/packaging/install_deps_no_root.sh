#!/bin/sh
# tools/install-deps without root and without sudo, on a machine that lacks every package: for each set it
# names the missing packages and the apt-get line to run as root, exits 1, and runs apt-get not at all.
# The machine is played by a PATH of its own: a dpkg-query that knows no package, an apt-get that only
# notes that it was called, and no sudo. As root, it runs as the user nobody.
# Usage: install_deps_no_root.sh INSTALL_DEPS
set -eu
install_deps=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for tool in grep id; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\necho "$*" >>"%s/apt-get.called"\n' "$work" >"$work/bin/apt-get"
chmod 755 "$work/bin/dpkg-query" "$work/bin/apt-get"
chmod 777 "$work"
as_user() { if [ "$(id -u)" -eq 0 ]; then setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; else "$@"; fi; }
. "$(dirname "$0")/faults.sh"
for set in start package tests windows all; do
    status=0
    message=$(as_user env PATH="$work/bin" /bin/sh "$install_deps" "$set" 2>&1) || status=$?
    printf '%s\n' "$message"
    [ "$status" -eq 1 ] || fault "install-deps $set exited $status, not 1"
    line=$(printf '%s\n' "$message" | grep 'apt-get install' || true)
    [ -n "$line" ] || fault "install-deps $set does not say how to install"
    for package in $(/bin/sh "$install_deps" --list "$set"); do
        printf '%s\n' "$line" | grep -qw -- "$package" || fault "install-deps $set's apt-get line lacks $package"
    done
done
[ ! -f "$work/apt-get.called" ] || fault "apt-get ran without root: $(cat "$work/apt-get.called")"
[ "$faults" -eq 0 ] || exit 1
echo "without root and sudo, install-deps names the apt-get line and stops"
