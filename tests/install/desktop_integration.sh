#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and checks what a Linux desktop reads from it:
# the menu entry is valid and opens files, project files are recognised by name and by
# content, their icon is there, and so are the AppStream metainfo and the manual pages; the
# installed recorder finds its decoder programs (a metafile and a HEIF picture are recorded)
# and its FFmpeg module (an MP4 file is recorded), and links no FFmpeg library itself.
#   desktop_integration.sh BUILD_DIR
set -euo pipefail
build=$1
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT

DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
share="$dest/usr/share"

fail() { echo "FAIL: $*" >&2; exit 1; }

desktop="$share/applications/moravel.desktop"
desktop-file-validate "$desktop" || fail "desktop entry does not validate"
grep -q '^Exec=.*moravel %F$' "$desktop" || fail "desktop entry does not pass files"
# GIO-based desktops hide an entry whose TryExec does not name an executable program, looked
# up on PATH as GIO does: a name or a path, never a command line.
tryexec=$(sed -n 's/^TryExec=//p' "$desktop")
case "$tryexec" in *" "* | *%*) fail "TryExec is a command line: $tryexec" ;; esac
PATH="$dest/usr/bin:$PATH" command -v "$tryexec" >/dev/null || fail "TryExec names no installed program: $tryexec"
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
PATH="$dest/usr/bin:$PATH" command -v "$exec_program" >/dev/null || fail "Exec names no installed program: $exec_program"
grep -q '^MimeType=.*application/x-moravel-project;' "$desktop" || fail "desktop entry does not name the project type"
[ -f "$share/icons/hicolor/scalable/mimetypes/application-x-moravel-project.svg" ] || fail "no icon for the project type"

appstreamcli validate --no-net "$share/metainfo/org.moravel.Moravel.metainfo.xml" >/dev/null ||
  fail "AppStream metainfo does not validate"
for page in moravel moravel-record; do
  [ -s "$share/man/man1/$page.1.gz" ] || fail "no manual page for $page"
done
[ -x "$dest/usr/bin/moravel-record" ] || fail "moravel-record is not installed"
for decoder in moravel-decoder moravel-heif-decoder; do
  [ -x "$dest/usr/libexec/moravel/$decoder" ] || fail "$decoder is not installed"
done
# A plain metafile of 100 x 100 pixels holding one rectangle: placeable header, header,
# META_RECTANGLE, end.
printf '\xd7\xcd\xc6\x9a\x00\x00\x00\x00\x00\x00\x64\x00\x64\x00\x60\x00\x00\x00\x00\x00\x71\x57%b%b%b' \
  '\x01\x00\x09\x00\x00\x03\x13\x00\x00\x00\x00\x00\x07\x00\x00\x00\x00\x00' \
  '\x07\x00\x00\x00\x1b\x04\x64\x00\x64\x00\x00\x00\x00\x00' '\x03\x00\x00\x00\x00\x00' > "$dest/box.wmf"
QT_QPA_PLATFORM=offscreen "$dest/usr/bin/moravel-record" -o "$dest/box.avi" "$dest/box.wmf" >/dev/null ||
  fail "the installed moravel-record cannot record a metafile"
[ -f "$dest/usr/libexec/moravel/moravel-media.so" ] || fail "moravel-media.so is not installed"
for program in "$dest/usr/bin/moravel-record" "$dest/usr/libexec/moravel/moravel"; do
  ! ldd "$program" | grep -q 'libav\|libsw' || fail "$program links FFmpeg's libraries; it loads them with moravel-media.so"
done
QT_QPA_PLATFORM=offscreen "$dest/usr/bin/moravel-record" -o "$dest/box.mp4" "$dest/box.wmf" >/dev/null ||
  fail "the installed moravel-record cannot record an MP4 file"
convert -size 64x48 gradient:red-blue "$dest/ramp.heic"
QT_QPA_PLATFORM=offscreen "$dest/usr/bin/moravel-record" -o "$dest/ramp.avi" "$dest/ramp.heic" >/dev/null ||
  fail "the installed moravel-record cannot record a HEIF picture"

update-mime-database "$share/mime" 2>/dev/null
export XDG_DATA_DIRS="$share" XDG_DATA_HOME="$dest/nothing" XDG_CURRENT_DESKTOP=
by_name="$dest/trip.mrv"
printf '[Images]\n1=/photos/a.jpg\n[Settings]\nWidth=800\n' > "$by_name"
by_content="$dest/trip-without-extension"
cp "$by_name" "$by_content"
for file in "$by_name" "$by_content"; do
  type=$(xdg-mime query filetype "$file")
  [ "$type" = application/x-moravel-project ] || fail "$file is $type"
done
plain="$dest/notes.mrv.txt"
printf 'just text\n' > "$plain"
[ "$(xdg-mime query filetype "$plain")" = text/plain ] || fail "a text file was taken for a project"
echo "desktop integration: ok"
