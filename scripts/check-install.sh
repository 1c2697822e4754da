#!/usr/bin/env bash
# Checks that Dizaruvad installs like a Debian desktop program, from a built build folder:
#  1. `cmake --install` into a temporary DESTDIR puts every file where it belongs, and nothing
#     outside DESTDIR; another prefix moves everything with it;
#  2. the installed menu entry and AppStream metadata pass desktop-file-validate and
#     appstreamcli validate --no-net, the MIME type of .sim files is well-formed and taken by
#     update-mime-database, and the menu entry opens it; the installed dizaruvad-cli runs;
#  3. `cpack -G DEB` makes dizaruvad_<version>_<arch>.deb with those files and the dependencies
#     the window needs, and lintian finds no error and no unhardened binary in it (its warnings are
#     printed).
# Exits non-zero when a check fails.
#
# usage: scripts/check-install.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "check-install: $*" >&2
  exit 1
}

app_id=com.example.zizuveva.dizaruvad
installed_files=(
  bin/dizaruvad
  bin/dizaruvad-cli
  share/applications/dizaruvad.desktop
  share/mime/packages/dizaruvad.xml
  share/icons/hicolor/scalable/apps/dizaruvad.svg
  share/icons/hicolor/32x32/apps/dizaruvad.png
  share/metainfo/$app_id.metainfo.xml
  share/man/man1/dizaruvad.1.gz
  share/man/man1/dizaruvad-cli.1.gz
  share/bash-completion/completions/dizaruvad-cli
  share/doc/dizaruvad/copyright
  share/doc/dizaruvad/changelog.gz
)

# 1. Install into a DESTDIR, under two prefixes.
for prefix in /usr /opt/dizaruvad; do
  destdir=$work/destdir$(tr / _ <<<"$prefix")
  DESTDIR=$destdir cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
    { cat "$work/install.log"; fail "cmake --install --prefix $prefix failed"; }
  for file in "${installed_files[@]}"; do
    [ -s "$destdir$prefix/$file" ] || fail "missing after install to $prefix: $file"
  done
  for program in bin/dizaruvad bin/dizaruvad-cli; do
    [ -x "$destdir$prefix/$program" ] || fail "$program is not executable"
  done
  # Every file went below DESTDIR and the prefix.
  outside=$(sed -n 's/^-- \(Installing\|Up-to-date\): //p' "$work/install.log" | grep -v "^$destdir$prefix/" || true)
  [ -z "$outside" ] || fail "installed outside DESTDIR$prefix: $outside"
  unexpected=$(cd "$destdir$prefix" && find . -type f | sed 's|^\./||' | sort |
               comm -23 - <(printf '%s\n' "${installed_files[@]}" | sort))
  [ -z "$unexpected" ] || fail "unexpected files installed (list them in installed_files if they belong): $unexpected"
done
root=$work/destdir_usr/usr
echo "check-install: cmake --install puts ${#installed_files[@]} files under DESTDIR and the prefix"

# 2. The installed files pass their validators; the installed programs run.
desktop-file-validate "$root/share/applications/dizaruvad.desktop"
appstreamcli validate --no-net "$root/share/metainfo/$app_id.metainfo.xml"
bash tests/packaging/check-mime-file.sh "$root/share/mime/packages/dizaruvad.xml"
grep -qx 'MimeType=application/x-dizaruvad-sim;' "$root/share/applications/dizaruvad.desktop" ||
  fail "the menu entry does not open the MIME type of .sim files"
"$root/bin/dizaruvad-cli" --help >/dev/null || fail "the installed dizaruvad-cli --help fails"
zcat "$root/share/man/man1/dizaruvad-cli.1.gz" | grep -q '^\.TH' || fail "dizaruvad-cli.1.gz is not a man page"
bash -n "$root/share/bash-completion/completions/dizaruvad-cli" || fail "the bash completion does not parse"

# 3. The Debian package.
rm -f "$build"/dizaruvad_*.deb
(cd "$build" && cpack -G DEB >"$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/dizaruvad_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "cpack made no $deb"
depends=$(dpkg-deb --field "$deb" Depends)
for package in fonts-ipafont-gothic fonts-ipafont-mincho qt6-translations-l10n qt6-qpa-plugins libqt6widgets6 libc6; do
  grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "the package does not depend on $package: $depends"
done
packaged=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./||')
for file in "${installed_files[@]}"; do
  grep -qxF "usr/$file" <<<"$packaged" || fail "the package lacks /usr/$file"
done
echo "check-install: $(basename "$deb") holds every file; Depends: $depends"
# The README's apt-get line names the package by a pattern that must match it.
readme_deb=$(sed -n 's|^sudo apt-get install \./build/\(dizaruvad_[^ ]*\.deb\)$|\1|p' README.md)
[ -n "$readme_deb" ] || fail "README.md has no line 'sudo apt-get install ./build/dizaruvad_….deb'"
# shellcheck disable=SC2053 # the README's text is a pattern
[[ $(basename "$deb") == $readme_deb ]] || fail "README.md installs ./build/$readme_deb, cpack made $(basename "$deb")"

lintian_status=0
lintian --fail-on error --display-info "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
cat "$work/lintian.log"
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors"
# The programs are built with Debian's hardening flags: fortified functions, RELRO, bind-now, PIE.
! grep -E '(^| )hardening-' "$work/lintian.log" || fail "lintian finds binaries built without hardening"
echo "check-install: lintian finds no error ($(grep -c '^W:' "$work/lintian.log" || true) warnings)"
