#!/bin/sh
# The faults each fuzz target must catch. A file TARGET-NAME.patch here is
# a fault injected into the tree: for each, the patch is applied, the
# target TARGET_fuzzer is built again in BUILD (a build with HELPC_FUZZ=ON),
# and it runs for at most a minute from its seeds; it must stop with a
# failure. The patch is taken out again however the run ends, and the
# target built again as it was.
#
#   fuzz/mutants/run.sh BUILD [PATCH...]
set -eu
cd "$(dirname "$0")/../.."
build=$1
shift
[ $# -gt 0 ] || set -- fuzz/mutants/*.patch

applied=
restore() {
  if [ -n "$applied" ]; then
    git apply -R "$applied"
    applied=
  fi
}
trap restore EXIT INT TERM

missed=0
for patch in "$@"; do
  name=$(basename "$patch" .patch)
  target=${name%%-*}
  case $target in
    page|decompile|capi) seeds="fuzz/corpus/reader fuzz/corpus/compile" dict=reader ;;
    edit) seeds="fuzz/corpus/analysis fuzz/corpus/compile" dict=compile ;;
    reader) seeds="fuzz/corpus/reader fuzz/corpus/compile" dict=reader ;;
    *) seeds=fuzz/corpus/$target dict=$target ;;
  esac
  if [ ! -x "$build/fuzz/${target}_fuzzer" ]; then
    echo "notice: ${target}_fuzzer is not built in $build; $name is not tried"
    continue
  fi
  git apply "$patch"
  applied=$patch
  cmake --build "$build" --target "${target}_fuzzer" >/dev/null
  work=$build/mutant-$name
  rm -rf "$work" && mkdir -p "$work"
  # shellcheck disable=SC2086
  "$build/fuzz/${target}_fuzzer" -max_total_time=60 -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=64 \
    -dict="fuzz/$dict.dict" -artifact_prefix="$work/" "$work" $seeds >"$work.log" 2>&1 || true
  # Caught: the target stopped on an input (a broken property aborts, a
  # sanitizer reports), not for a reason of its own start.
  if grep -q -E "ERROR: libFuzzer: (deadly signal|timeout|out-of-memory|malloc)|ERROR: (AddressSanitizer|UndefinedBehaviorSanitizer|LeakSanitizer)|runtime error: " "$work.log"; then
    echo "caught: ${target}_fuzzer stops on $name: $(grep -m1 -E "${target}_fuzzer: |ERROR: " "$work.log")"
  else
    echo "MISSED: ${target}_fuzzer did not catch $name in a minute"
    tail -n 5 "$work.log"
    missed=$((missed + 1))
  fi
  restore
  rm -rf "$work" "$work.log"
done
for target in $(for patch in "$@"; do name=$(basename "$patch" .patch); echo "${name%%-*}"; done | sort -u); do
  [ ! -x "$build/fuzz/${target}_fuzzer" ] || cmake --build "$build" --target "${target}_fuzzer" >/dev/null
done
[ "$missed" = 0 ]
