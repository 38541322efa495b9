#!/usr/bin/env bash
# The Debian package: it holds every installed file under /usr, depends on the
# libraries the program opens at run time as well as on those it links, and both
# editions start from its extracted tree (start_installed.sh).
#
#   check_package.sh DEB [BUILD_DIR]
set -euo pipefail
deb=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

contents=$(dpkg-deb --contents "$deb" | awk '{ print $6 }')
while read -r file; do
  [[ -z $file || $file == \#* ]] && continue
  grep -qx "./usr/$file" <<<"$contents" || fail "the package lacks /usr/$file"
done <"$here/installed_files.txt"

# Linked (Qt), opened through stubs (OpenCV, libtiff) or by file name (CFITSIO,
# FFmpeg, libcurl), and the platform plugins.
depends=$(dpkg-deb --field "$deb" Depends)
for package in libqt6widgets6 libopencv-core libtiff libcfitsio libavformat libcurl qt6-qpa-plugins; do
  grep -q "\(^\|, \)$package" <<<"$depends" || fail "the package does not depend on $package: $depends"
done

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb --extract "$deb" "$tree"
"$here/start_installed.sh" "$tree/usr" ${2:+"$2"} || failed=1
exit "$failed"
