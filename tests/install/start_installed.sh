#!/usr/bin/env bash
# Checks an installed tree and starts both editions from it: every file of
# installed_files.txt is there, no program or library looks for libraries in the
# build folder, and each edition, started in a home of its own with nothing of the
# build's environment, reaches its main window with its brand file, splash picture
# and texts, loads its camera SDKs and processing library from the tree, and ends
# on SIGTERM. PREFIX must be writable: a language is added to its texts for the
# time of the run.
#
#   start_installed.sh PREFIX [BUILD_DIR]
#
# BUILD_DIR, when given, is the build the tree came from: nothing the programs map
# or the tree's files name may lie in it. The display is $QT_QPA_PLATFORM's
# (offscreen without one).
set -euo pipefail
prefix=$(realpath "$1")
build=${2:+$(realpath "$2")}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

while read -r file; do
  [[ -z $file || $file == \#* ]] && continue
  [[ -f $prefix/$file ]] || fail "$file is not installed"
done <"$here/installed_files.txt"
# The programs find the libraries of lib/norvane through their run path; the
# libraries themselves need none of the build's folders.
for elf in "$prefix"/bin/norvane "$prefix"/bin/calpenor "$prefix"/lib/norvane/*.so; do
  runpath=$(readelf -d "$elf" | sed -n 's/.*(R\(UN\)\?PATH).*\[\(.*\)\]/\2/p')
  case $elf in
    */bin/*) [[ $runpath == '$ORIGIN/../lib/norvane' ]] || fail "$elf has the run path '$runpath'" ;;
    *) [[ -z $runpath ]] || fail "$elf has the run path '$runpath'" ;;
  esac
done
work=$(mktemp -d)
pid=
# A language beside the installed English texts, which the programs choose only
# if they read their folder of texts (removed at the end).
added_language=$prefix/share/norvane/parlo/de.txt
cleanup() {
  if [[ -n $pid ]]; then kill -KILL "$pid" 2>/dev/null || true; fi
  rm -rf "$work" "$added_language"
}
trap cleanup EXIT
sed 's/^code = en$/code = de/; s/^name = English$/name = German/; s/^native = English$/native = Deutsch/' \
  "$prefix/share/norvane/parlo/en.txt" >"$added_language"

# Nothing names the build folder: no text file, and no program or library outside
# its debug information (which names the folders it was compiled in).
if [[ -n $build ]]; then
  if grep -rlI --fixed-strings "$build" "$prefix" >&2; then
    fail "the files above name the build folder $build"
  fi
  if [[ -z ${NORVANE_SANITIZED_BUILD:-} ]]; then
    for elf in "$prefix"/bin/norvane "$prefix"/bin/calpenor "$prefix"/lib/norvane/*.so; do
      objcopy --strip-debug "$elf" "$work/stripped"
      ! grep -q --binary-files=text --fixed-strings "$build" "$work/stripped" || fail "$elf names the build folder"
    done
  fi
fi

platform=${QT_QPA_PLATFORM:-}
[[ -n $platform ]] || { [[ -n ${DISPLAY:-} ]] && platform=xcb || platform=offscreen; }

# Whether process $1 runs (an ended child stays a zombie until it is waited for).
running() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1) && [[ -n $state && $state != Z ]]
}

# start EDITION PRODUCT EDITION_WORD: runs one edition until its main window shows
# and its processing library is loaded, checks what it found, and ends it.
start() {
  local edition=$1 product=$2 kind=$3
  local home=$work/$edition
  mkdir -p "$home"/{config,data,cache,tmp}
  # The processing library is opened on first use; with OpenCL switched on, the
  # device probe after the first paint is that first use.
  mkdir -p "$home/config/Drovetta"
  printf '[%s\\Settings]\n"Opencl"=dword:00000001\n' "$product" >"$home/config/Drovetta/$product.reg"
  local trace=$home/trace.txt
  (
    cd "$home"
    exec env -u NORVANE_BIN_DIR -u LD_LIBRARY_PATH HOME="$home" XDG_CONFIG_HOME="$home/config" \
      XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" TMPDIR="$home/tmp" LC_ALL=C LANGUAGE=de \
      QT_QPA_PLATFORM="$platform" NORVANE_STARTUP_TRACE="$trace" "$prefix/bin/$edition"
  ) >"$home/out" 2>"$home/err" &
  pid=$!
  local deadline=$((SECONDS + 60))
  until grep -q ' Mapped main window' "$trace" 2>/dev/null; do
    if ! running "$pid" || ((SECONDS >= deadline)); then
      fail "$edition did not show its main window"; cat "$home/err" "$trace" >&2 2>/dev/null || true
      kill -KILL "$pid" 2>/dev/null; pid=; return
    fi
    sleep 0.1
  done
  # The processing library is opened once the window is painted (OpenCL is on).
  deadline=$((SECONDS + 30))
  until grep -q '/libnorvane_ostimar\.so$' "/proc/$pid/maps" || ((SECONDS >= deadline)); do
    sleep 0.1
  done
  local maps
  maps=$(awk '$6 ~ /^\// { print $6 }' "/proc/$pid/maps" | sort -u)
  for library in libwrenlox.so libquorbel.so libnorvane_ostimar.so; do
    grep -qx "$prefix/lib/norvane/$library" <<<"$maps" || fail "$edition did not load $prefix/lib/norvane/$library"
  done
  if [[ -n $build ]] && grep -F "$build/" <<<"$maps" >&2; then
    fail "$edition mapped the files above from the build folder"
  fi
  grep -q " Brand $product $kind\$" "$trace" || fail "$edition is not the $kind edition $product"
  grep -q ' Language language de$' "$trace" || fail "$edition did not find its texts"
  if ! grep -q ' Splash ' "$trace" || grep -q ' Splash no splash' "$trace"; then
    fail "$edition showed no splash picture"
  fi
  kill -TERM "$pid"
  deadline=$((SECONDS + 30))
  while running "$pid" && ((SECONDS < deadline)); do sleep 0.1; done
  if running "$pid"; then
    fail "$edition did not end on SIGTERM"; kill -KILL "$pid"
  fi
  wait "$pid" || true
  pid=
  grep -q 'ExitProfile' "$trace" || fail "$edition did not finish its exit"
  if ((failed)); then cat "$trace" "$home/err" >&2; fi
}

start norvane Norvane ordinary
start calpenor Calpenor astronomy
exit "$failed"
