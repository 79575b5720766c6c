#!/bin/sh
# tools/install-deps without root, on a machine that lacks every package, both without sudo and with a sudo
# that refuses: for each set it names the missing packages and the lines to run as root (apt-get update,
# then apt-get install), exits 1, and runs apt-get not at all. The machine is played by a PATH of its own:
# a dpkg-query that knows no package, an apt-get that only notes that it was called, and no sudo or one
# that says no. As root, it runs as the user nobody, from a copy that nobody can read.
# Usage: install_deps_no_root.sh INSTALL_DEPS
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$1" "$work/install-deps"
install_deps=$work/install-deps
mkdir "$work/bin" "$work/refusing"
for tool in grep id; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\necho "$*" >>"%s/apt-get.called"\n' "$work" >"$work/bin/apt-get"
printf '#!/bin/sh\necho "sudo: a terminal is required to read the password" >&2\nexit 1\n' >"$work/refusing/sudo"
chmod 755 "$work/bin/dpkg-query" "$work/bin/apt-get" "$work/refusing/sudo" "$work/install-deps"
chmod 777 "$work"
as_user() { if [ "$(id -u)" -eq 0 ]; then setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; else "$@"; fi; }
. "$(dirname "$0")/faults.sh"
for sudo in none refusing; do
    path=$work/bin
    [ "$sudo" = none ] || path=$work/refusing:$path
    for set in start package tests windows all; do
        status=0
        message=$(as_user env PATH="$path" /bin/sh "$install_deps" "$set" 2>&1) || status=$?
        printf '%s\n' "$message"
        [ "$status" -eq 1 ] || fault "install-deps $set (sudo: $sudo) exited $status, not 1"
        line=$(printf '%s\n' "$message" | grep 'apt-get update && apt-get install' || true)
        [ -n "$line" ] || fault "install-deps $set (sudo: $sudo) does not say how to install"
        for package in $(/bin/sh "$install_deps" --list "$set"); do
            printf '%s\n' "$line" | grep -qw -- "$package" || fault "install-deps $set's apt-get line lacks $package"
        done
    done
done
[ ! -f "$work/apt-get.called" ] || fault "apt-get ran without root: $(cat "$work/apt-get.called")"
[ "$faults" -eq 0 ] || exit 1
echo "without root, with no sudo or one that refuses, install-deps names the apt-get lines and stops"
