#!/usr/bin/env bash
# Builds the Debian package from a build tree into a directory of its own and
# checks what apt would install: the files, their owners and modes, the
# control fields, a stripped and hardened program that runs, the manual page
# and changelog compressed as Debian wants them, and lintian's verdict.
#
#   package_check.sh BUILD_DIR WORK_DIR SOURCE_DIR VERSION FORTIFIED(ON|OFF)
#
# Exits 77 (skipped) when only lintian or hardening-check is missing, after
# every other check has passed.
set -euo pipefail
build=$1 work=$2 source=$3 version=$4 fortified=$5

failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

rm -rf "$work"
mkdir -p "$work"
# The package's own default time is what is checked, not the caller's.
unset SOURCE_DATE_EPOCH
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; echo "FAILED: cpack" >&2; exit 1; }
deb="$work/quorvantelle_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$work" >&2; echo "FAILED: no $deb" >&2; exit 1; }

# Built again from the same tree, a second later, it is the same to the
# byte: no member's time or order depends on when it was built.
sleep 1.1
cpack --config "$build/CPackConfig.cmake" -B "$work/again" >"$work/cpack-again.log" 2>&1 ||
    { cat "$work/cpack-again.log" >&2; echo "FAILED: cpack, the second time" >&2; exit 1; }
cmp -s "$deb" "$work/again/$(basename "$deb")" || fail "two builds of the package differ"

# Every file and directory, with its mode and owner, and nothing else.
expected="drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/quorvantelle
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/bash-completion/
drwxr-xr-x root/root ./usr/share/bash-completion/completions/
-rw-r--r-- root/root ./usr/share/bash-completion/completions/quorvantelle
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/quorvantelle/
-rw-r--r-- root/root ./usr/share/doc/quorvantelle/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/doc/quorvantelle/copyright
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/quorvantelle.1.gz"
contents=$(dpkg-deb -c "$deb" | awk '{print $1, $2, $6}' | sort -k3)
[ "$contents" = "$expected" ] || fail "contents:"$'\n'"$contents"$'\n'"expected:"$'\n'"$expected"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quorvantelle ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[ "$(field Priority)" = optional ] || fail "Priority: $(field Priority)"
[[ "$(field Maintainer)" =~ ^.+\ \<.+@.+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[ -n "$(field Description)" ] || fail "no Description"
# Depends found from the binary: the C and C++ run-time and terminfo.
names() { field "$1" | tr ',' '\n' | awk 'NF {print $1}' | sort | tr '\n' ' '; }
depends=$(names Depends)
for library in libc6 libstdc++6 libgcc-s1 libtinfo6; do
    [[ " $depends" == *" $library "* ]] || fail "Depends lacks $library: $(field Depends)"
done
# The spooler's library is loaded only for cups: destinations, net-snmp's
# only to ask a network printer's agent: recommended.
[[ " $depends" != *" libcups2 "* ]] || fail "Depends on libcups2: $(field Depends)"
[[ " $depends" != *" libsnmp40 "* ]] || fail "Depends on libsnmp40: $(field Depends)"
[ "$(names Recommends)" = "libcups2 libsnmp40 " ] || fail "Recommends: $(field Recommends)"

root="$work/root"
dpkg-deb -x "$deb" "$root"
program="$root/usr/bin/quorvantelle"
file -b "$program" | grep -q ', stripped' || fail "not stripped: $(file -b "$program")"
! readelf -S -W "$program" | grep -q ' \.comment ' || fail "the compilers' .comment section is left in the program"
[ "$("$program" --version)" = "quorvantelle ${version%-*}" ] || fail "--version: $("$program" --version)"

# Compressed with gzip -9n: no name and no time stamp in the header (bytes
# 4-7, the time, are zero; flag byte 3 has no FNAME bit), so builds agree.
for compressed in usr/share/man/man1/quorvantelle.1.gz usr/share/doc/quorvantelle/changelog.Debian.gz; do
    header=$(od -An -tx1 -N8 "$root/$compressed" | tr -d ' \n')
    [ "${header:6:10}" = 0000000000 ] || fail "$compressed has a name or time stamp: $header"
done
gzip -dc "$root/usr/share/man/man1/quorvantelle.1.gz" | cmp -s - "$source/quorvantelle.1" || fail "manual page differs"
gzip -dc "$root/usr/share/doc/quorvantelle/changelog.Debian.gz" | cmp -s - "$source/packaging/changelog" || fail "changelog differs"
cmp -s "$root/usr/share/doc/quorvantelle/copyright" "$source/packaging/copyright" || fail "copyright differs"
[ "$failures" -eq 0 ] || exit 1

missing=()
if command -v hardening-check >/dev/null; then
    # Debian 12's own start files (Scrt1.o) carry no IBT/SHSTK note, so no
    # program linked there shows control-flow protection, however built.
    options=(--nocfprotection)
    [ "$fortified" = ON ] || options+=(--nofortify)
    hardening-check "${options[@]}" "$program" || fail "hardening-check"
else
    missing+=(hardening-check)
fi
if command -v lintian >/dev/null; then
    # Left, and why: initial-upload-closes-no-bugs (no bug asks for the
    # package in Debian's tracker; it is not uploaded there).
    allowed='^W: quorvantelle: initial-upload-closes-no-bugs '
    # Its caches go in the work folder: lintian leaves them in its TMPDIR.
    mkdir -p "$work/lintian-tmp"
    TMPDIR="$work/lintian-tmp" lintian --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 ||
        fail "lintian exited with $?"
    rm -rf "$work/lintian-tmp"
    if grep -E '^[EW]: ' "$work/lintian.log" | grep -vE "$allowed"; then
        fail "lintian reports errors or warnings"
    fi
else
    missing+=(lintian)
fi
[ "$failures" -eq 0 ] || exit 1
if [ ${#missing[@]} -gt 0 ]; then
    echo "not installed, so not run: ${missing[*]} (Debian's devscripts, lintian)"
    exit 77
fi
echo "package $deb: contents, control fields, hardening and lintian as expected"
