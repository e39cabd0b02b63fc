#!/usr/bin/env bash
# Checks a built kesto .deb without installing it: its files are where the system looks for
# them, the desktop entry and AppStream data validate, lintian finds no error, and the
# dependencies name the Qt 6 libraries. Non-zero on any failure; lintian's warnings are printed.
set -euo pipefail
deb=${1:?usage: check-package.sh PACKAGE.deb}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "check-package: $*" >&2; failures=$((failures + 1)); }

listing=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
id=io.github.kesto.kesto
expected=(
    /usr/bin/kesto
    /usr/bin/kesto-sim
    /usr/bin/kesto-cli
    /usr/bin/kesto-web
    /usr/libexec/kesto/kesto-report
    /usr/lib/systemd/system/kesto-web.service
    /usr/share/applications/$id.desktop
    /usr/share/metainfo/$id.metainfo.xml
    /usr/share/icons/hicolor/scalable/apps/$id.svg
    /usr/share/man/man1/kesto.1.gz
    /usr/share/man/man1/kesto-sim.1.gz
    /usr/share/man/man1/kesto-cli.1.gz
    /usr/share/man/man1/kesto-web.1.gz
    /usr/share/doc/kesto/copyright
    /usr/share/doc/kesto/changelog.Debian.gz
    /usr/share/doc/kesto/README.Debian
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for procedure in spot pi step-voltage motor-phases transformer; do
    expected+=("/usr/share/kesto/procedures/$procedure.toml")
done
for path in "${expected[@]}"; do
    grep -qxF "$path" <<<"$listing" || fail "missing $path"
done

dpkg-deb -x "$deb" "$work/root"
for size in 16 22 24 32 48 64 128 256; do
    file "$work/root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png" |
        grep -q "PNG image data, $size x $size" || fail "the ${size}x${size} icon is not $size pixels"
done
for program in kesto kesto-sim kesto-cli kesto-web; do
    kind=$(file -b "$work/root/usr/bin/$program")
    [[ $kind == ELF* && $kind != *"not stripped"* ]] || fail "/usr/bin/$program is $kind"
done
# The command-line program and the web server run without a display: Qt Core, no widgets.
for program in kesto-cli kesto-web; do
    needed=$(readelf -d "$work/root/usr/bin/$program" 2>/dev/null | grep NEEDED || true)
    grep -q 'libQt6Core' <<<"$needed" || fail "/usr/bin/$program does not name Qt Core: $needed"
    grep -q -E 'libQt6(Widgets|Gui)' <<<"$needed" && fail "/usr/bin/$program links Qt Gui or Widgets"
done
grep -q 'dialout' "$work/root/usr/share/doc/kesto/README.Debian" || fail "README.Debian lacks the dialout hint"
for page in kesto kesto-sim kesto-cli kesto-web; do
    # The page formats without a warning (groff itself: man would cache the page system-wide).
    page_file="$work/root/usr/share/man/man1/$page.1.gz"
    [ -f "$page_file" ] || continue
    warnings=$(zcat "$page_file" | groff -man -Tutf8 -ww -z 2>&1) || fail "man page $page"
    [ -z "$warnings" ] || fail "man page $page: $warnings"
done

depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6core6 libqt6widgets6 libqt6serialport6 libqt6gui6 libqt6sql6-sqlite \
    libqt6sql6-psql libmicrohttpd12 libacl1 libjs-chart.js; do
    grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done

desktop-file-validate "$work/root/usr/share/applications/$id.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/$id.metainfo.xml" || fail "metainfo"

# lintian refuses to run as root unless told; its tags are listed, errors fail the check.
lintian_output=$(lintian --allow-root --tag-display-limit 0 "$deb" 2>&1) || true
[ -n "$lintian_output" ] && echo "$lintian_output"
grep -q '^E: ' <<<"$lintian_output" && fail "lintian reports errors"

if [ "$failures" -gt 0 ]; then
    echo "check-package: $failures check(s) failed for $deb" >&2
    exit 1
fi
echo "check-package: $deb is complete and clean"
