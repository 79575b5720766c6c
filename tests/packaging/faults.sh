# Sourced by the packaging checks: fault says what is wrong and counts it, so that a check reports every
# fault it finds before it fails; needs skips a check whose tools are missing, saying which; installed_files
# is what an install puts in place.
faults=0
fault() {
    echo "FAULT: $*"
    faults=$((faults + 1))
}

# needs PROGRAM:PACKAGE...: exits 77 (skipped), naming the first PROGRAM not on PATH and its Debian package.
needs() {
    for need in "$@"; do
        command -v "${need%%:*}" >/dev/null 2>&1 || {
            echo "skipped: ${need%%:*} is not installed (Debian package ${need#*:}; tools/install-deps installs it)"
            exit 77
        }
    done
}

# needs_deb DEB_DIR: exits 77 when the fixture that makes the .deb skipped, with the reason it gave.
needs_deb() {
    if [ -f "$1.skipped" ]; then
        echo "skipped: no .deb was made: $(cat "$1.skipped")"
        exit 77
    fi
}

# path_without FOLDER PROGRAM...: fills FOLDER with links to every program on PATH but those named, for a
# PATH on which they are missing.
path_without() {
    farm=$1
    shift
    mkdir -p "$farm"
    hidden=" $* "
    old_ifs=$IFS
    IFS=:
    for dir in $PATH; do
        IFS=$old_ifs
        [ -d "$dir" ] || continue
        for program in "$dir"/*; do
            name=${program##*/}
            case $hidden in *" $name "*) continue ;; esac
            [ -x "$program" ] && [ ! -d "$program" ] && [ ! -e "$farm/$name" ] && ln -s "$program" "$farm/$name"
        done
    done
    IFS=$old_ifs
}

# installed_files PREFIX APP_ID "SIZES": every file an install under PREFIX (usr, say) puts in place, with
# its mode, one "path mode" a line, sorted.
installed_files() {
    {
        echo "$1/bin/zifferon 755"
        echo "$1/bin/zifferon-keys 755"
        echo "$1/share/applications/$2.desktop 644"
        echo "$1/share/man/man1/zifferon.1.gz 644"
        echo "$1/share/man/man1/zifferon-keys.1.gz 644"
        echo "$1/share/metainfo/$2.metainfo.xml 644"
        echo "$1/share/doc/zifferon/copyright 644"
        echo "$1/share/doc/zifferon/changelog.gz 644"
        for size in $3; do echo "$1/share/icons/hicolor/${size}x${size}/apps/$2.png 644"; done
    } | LC_ALL=C sort
}
