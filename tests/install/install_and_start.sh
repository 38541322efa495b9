#!/usr/bin/env bash
# cmake --install of a build into a prefix of the test's own, then the installed
# tree checked and both editions started from it (start_installed.sh), with the
# build folder named as the one place nothing may come from.
#
#   install_and_start.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
"$here/start_installed.sh" "$prefix" "$build"
