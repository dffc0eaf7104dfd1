#!/usr/bin/env bash
# Builds the Debian package of the build folder with CPack and checks what it declares and holds: its
# name, version, section and maintainer, Depends found from the programs, the files of an installation
# (and no test or benchmark program), its copyright file and changelog, and lintian's verdict, which may
# hold no error. Exits with 77, a skip, where cpack, dpkg-deb, dpkg-shlibdeps or lintian is missing.
#
#   package_test.sh BUILD_DIR VERSION CPACK
set -euo pipefail
build=$1
version=$2
cpack=$3
for tool in "$cpack" dpkg-deb dpkg-shlibdeps lintian; do
  if ! command -v "$tool" >/dev/null; then
    echo "package_test: $tool is missing; the package is not checked"
    exit 77
  fi
done
out=$(mktemp -d /tmp/quelvar-package-XXXXXX)
trap 'rm -rf "$out"' EXIT

fail() {
  echo "package_test: $*" >&2
  exit 1
}

if ! log=$(cd "$build" && "$cpack" -G DEB -B "$out" 2>&1); then
  echo "$log" >&2
  fail "cpack failed"
fi
shopt -s nullglob
packages=("$out"/quelvar_"$version"_*.deb)
[ ${#packages[@]} -eq 1 ] || fail "no single quelvar_${version}_*.deb in $(ls "$out")"
deb=${packages[0]}

[ "$(dpkg-deb -f "$deb" Package)" = quelvar ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
[ "$(dpkg-deb -f "$deb" Section)" = graphics ] || fail "package section"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[[ "$maintainer" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "the maintainer '$maintainer' is no 'Name <address>'"
! grep -qi -e 'example\.' <<<"$maintainer" || fail "the maintainer is an example address: $maintainer"
depends=$(dpkg-deb -f "$deb" Depends)
depended=$(tr ',' '\n' <<<"$depends" | awk '{print $1}')
for library in libc6 libstdc++6 libqt6widgets6 libqt6openglwidgets6 libopengl0 libegl1; do
  grep -qx -- "$library" <<<"$depended" || fail "Depends lacks $library: $depends"
done

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/quelvar ./usr/bin/quelvar-inspect ./usr/bin/quelvar-render ./usr/bin/quelvar-convert \
  ./usr/share/applications/quelvar.desktop ./usr/share/mime/packages/quelvar.xml \
  ./usr/share/icons/hicolor/scalable/apps/quelvar.svg ./usr/share/icons/hicolor/16x16/apps/quelvar.png \
  ./usr/share/icons/hicolor/256x256/apps/quelvar.png ./usr/share/man/man1/quelvar.1.gz \
  ./usr/share/man/man1/quelvar-inspect.1.gz ./usr/share/man/man1/quelvar-render.1.gz \
  ./usr/share/man/man1/quelvar-convert.1.gz \
  ./usr/share/doc/quelvar/copyright ./usr/share/doc/quelvar/changelog.gz \
  ./usr/share/thumbnailers/quelvar.thumbnailer; do
  grep -qx -- "$path" <<<"$files" || fail "the package lacks $path"
done
programs=$(grep '^\./usr/bin/.' <<<"$files" | sort | tr '\n' ' ')
[ "$programs" = "./usr/bin/quelvar ./usr/bin/quelvar-convert ./usr/bin/quelvar-inspect ./usr/bin/quelvar-render " ] ||
  fail "the package's programs are $programs"
# The caches belong to the system the package is installed on, which its triggers update.
! grep -q -e '^\./usr/share/mime/mime.cache' -e 'mimeinfo.cache' <<<"$files" || fail "the package holds caches"
# The copyright file is machine-readable and names the licences of what is compiled in; the changelog's
# latest entry is this version's, by the package's maintainer.
contents=$(mktemp -d /tmp/quelvar-package-contents-XXXXXX)
trap 'rm -rf "$out" "$contents"' EXIT
dpkg-deb -x "$deb" "$contents"
copyright="$contents/usr/share/doc/quelvar/copyright"
head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
grep -qx 'License: Expat or Unlicense' "$copyright" || fail "the copyright file lacks stb_image's licences"
changelog=$(gzip -dc "$contents/usr/share/doc/quelvar/changelog.gz")
[ "$(head -1 <<<"$changelog")" = "quelvar ($version) unstable; urgency=medium" ] ||
  fail "the changelog starts with '$(head -1 <<<"$changelog")'"
grep -qF -- " -- $maintainer  " <<<"$changelog" || fail "the changelog's entry is not signed by $maintainer"

# lintian: no error. Its warnings and remarks are listed in the README with their reasons.
verdict=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' || true)
! grep -q '^E: ' <<<"$verdict" || fail "lintian finds errors: $verdict"
echo "package_test: $(basename "$deb") holds everything; Depends: $depends"
[ -z "$verdict" ] || echo "lintian: $verdict"
