#!/usr/bin/env bash
# Installs the build folder into a temporary prefix and checks that a user gets what a Linux desktop expects:
# the four programs (and no test or benchmark program) that run from there, the desktop entry (valid, when
# desktop-file-validate is present), the icon at every size, the file type registered (and known by the header
# of each encoding, where gio is present), the thumbnailer, the manual pages.
#
#   install_test.sh BUILD_DIR VERSION CMAKE
set -euo pipefail
build=$1
version=$2
cmake=$3
prefix=$(mktemp -d /tmp/quelvar-install-XXXXXX)
trap 'rm -rf "$prefix"' EXIT

fail() {
  echo "install_test: $*" >&2
  exit 1
}

if ! log=$("$cmake" --install "$build" --prefix "$prefix" 2>&1); then
  echo "$log" >&2
  fail "cmake --install failed"
fi

programs=$(cd "$prefix/bin" && ls | sort | tr '\n' ' ')
[ "$programs" = "quelvar quelvar-convert quelvar-inspect quelvar-render " ] || fail "bin holds '$programs'"
[ "$("$prefix/bin/quelvar-inspect" --version)" = "quelvar-inspect $version" ] || fail "installed quelvar-inspect --version"
[ "$("$prefix/bin/quelvar-render" --version)" = "quelvar-render $version" ] || fail "installed quelvar-render --version"
[ "$("$prefix/bin/quelvar-convert" --version)" = "quelvar-convert $version" ] || fail "installed quelvar-convert --version"

entry="$prefix/share/applications/quelvar.desktop"
[ -f "$entry" ] || fail "no desktop entry"
grep -qx 'Exec=quelvar %f' "$entry" || fail "the desktop entry does not open a file with quelvar"
grep -qx 'MimeType=model/x-directx;' "$entry" || fail "the desktop entry does not name the .x file type"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "desktop-file-validate refused the entry"
else
  echo "install_test: desktop-file-validate is missing; the entry was not validated"
fi

for size in 16 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/quelvar.png"
  [ -f "$icon" ] || fail "no ${size}x${size} icon"
  # The PNG's own header says its size: width and height, big-endian, at bytes 16 to 23.
  [ "$(od -An -tx1 -j16 -N8 "$icon" | tr -d ' \n')" = "$(printf '%08x%08x' "$size" "$size")" ] ||
    fail "the ${size}x${size} icon has another size"
done
[ -f "$prefix/share/icons/hicolor/scalable/apps/quelvar.svg" ] || fail "no scalable icon"

mime="$prefix/share/mime/packages/quelvar.xml"
[ -f "$mime" ] || fail "no file type description"
grep -q '<glob pattern="\*.x"/>' "$mime" || fail "the file type has no *.x glob"
grep -q '<match type="string" offset="0" value="xof "/>' "$mime" || fail "the file type has no magic"
! grep -q 'sub-class-of type="text/plain"' "$mime" || fail "the file type says binary files are text"
if command -v update-mime-database >/dev/null; then
  grep -qx 'model/x-directx:\*.x' <(cut -d: -f2- "$prefix/share/mime/globs2") ||
    fail "the install did not register the file type"
  # A file of each encoding is known by its header alone, whatever its name.
  if command -v gio >/dev/null; then
    for header in 'xof 0303txt 0032' 'xof 0302bin 0064' 'xof 0303bzip0032' 'xof 0303tzip0064'; do
      sample="$prefix/model-without-extension"
      printf '%s\001\002\003' "$header" >"$sample"
      type=$(XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS="$prefix/share:/usr/share" \
        gio info -a standard::content-type "$sample" | sed -n 's/^ *standard::content-type: //p')
      [ "$type" = model/x-directx ] || fail "a file starting '$header' is $type"
    done
  fi
fi

thumbnailer="$prefix/share/thumbnailers/quelvar.thumbnailer"
[ -f "$thumbnailer" ] || fail "no thumbnailer"
grep -qx 'Exec=quelvar-render --thumbnail %s %i %o' "$thumbnailer" || fail "the thumbnailer's Exec line"
grep -qx 'MimeType=model/x-directx;' "$thumbnailer" || fail "the thumbnailer does not name the .x file type"

for page in quelvar quelvar-inspect quelvar-render quelvar-convert; do
  manual="$prefix/share/man/man1/$page.1.gz"
  [ -f "$manual" ] || fail "no manual page for $page"
  title=$(gzip -dc "$manual" | head -n 1)
  [[ "$title" == ".TH ${page^^} 1 \"\" \"Quelvar $version\""* ]] || fail "$page.1 starts with '$title'"
  for section in SYNOPSIS OPTIONS "EXIT STATUS" EXAMPLES; do
    gzip -dc "$manual" | grep -qx "\.SH $section" || fail "$page.1 has no $section section"
  done
done
echo "install_test: the installation in $prefix holds everything"
