#!/usr/bin/env bash
# Builds what a player installs, into dist/:
#   vrem_<version>_amd64.deb            the Debian package (debhelper's dh with
#                                       its CMake support, as Debian builds them),
#                                       checked with lintian, appstreamcli and
#                                       desktop-file-validate
#   vrem-<version>-linux-x86_64.tar.gz  the same installation folder, runnable
#                                       from wherever it is unpacked
#   vrem-win64.zip                      the Windows folder (scripts/windows.sh)
# The version is CMake's project version; debian/changelog must name it.
# From the tracked files of this checkout, built in a scratch folder.
#   bash scripts/package.sh [--no-windows]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
say() { echo "package: $*" >&2; }

version=$(sed -n 's/^project(vrem VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
changelog=$(sed -n '1s/^vrem (\([^)]*\)).*/\1/p' debian/changelog)
if [ -z "$version" ] || [ "$version" != "$changelog" ]; then
  say "CMake's version ($version) and debian/changelog's ($changelog) differ"
  exit 1
fi

bash scripts/deps.sh debhelper dpkg-dev fakeroot lintian appstream desktop-file-utils

work=$(mktemp -d "${TMPDIR:-/tmp}/vrem-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
src=$work/vrem-$version
mkdir -p "$src" dist
git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$src"

say "checking the metadata"
desktop-file-validate packaging/linux/vrem.desktop
appstreamcli validate --no-net packaging/linux/net.vrem.Vrem.metainfo.xml >/dev/null

say "building the Debian package"
(cd "$src" && dpkg-buildpackage -b -us -uc -j"$(nproc)" >"$work/build.log" 2>&1) || {
  tail -n 40 "$work/build.log" >&2
  exit 1
}
deb=vrem_${version}_amd64.deb
cp "$work/$deb" dist/
say "lintian"
lintian --fail-on error,warning "dist/$deb"

say "building the archive"
name=vrem-$version-linux-x86_64
stage=$work/$name
DESTDIR="" cmake --install "$src/obj-x86_64-linux-gnu" --prefix "$stage" >/dev/null
rm -rf "$stage/share/applications"
install -m 755 packaging/linux/vrem "$stage/vrem"
install -m 644 packaging/linux/README-archive.txt "$stage/README.txt"
install -d "$stage/share/man/man6"
install -m 644 packaging/linux/man/*.6 "$stage/share/man/man6/"
tar -czf "dist/$name.tar.gz" -C "$work" "$name"

if [ "${1:-}" != "--no-windows" ]; then
  bash scripts/windows.sh
fi
say "wrote dist/$deb and dist/$name.tar.gz"
