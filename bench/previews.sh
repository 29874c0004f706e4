#!/usr/bin/env bash
# The time to render help files as previews: hlptool html (the whole web
# site) and hlptool view --all (every page as text) of the example manual,
# and of the generated 1 MB manual of bench/run.sh when gen_source is built.
# Prints the median wall time of RUNS runs (default 11); figures, no targets.
#
#   bench/previews.sh [RUNS]
#
# Environment: HELPC_BENCH_BUILD (default <repo>/build-bench), HELPC_BENCH_SCRATCH
# (default /tmp/helpc-bench).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${HELPC_BENCH_BUILD:-$ROOT/build-bench}
SCRATCH=${HELPC_BENCH_SCRATCH:-/tmp/helpc-bench}
RUNS=${1:-11}

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DHELPC_BENCH=ON -DHELPC_TESTS=OFF >/dev/null
fi
cmake --build "$BUILD" -j4 --target helpc hlptool gen_source >"$BUILD/previews-build.log" 2>&1 ||
  { cat "$BUILD/previews-build.log" >&2; exit 1; }
mkdir -p "$SCRATCH"
cd "$SCRATCH"

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Median milliseconds of RUNS runs of the command.
timed() {
  for _ in $(seq "$RUNS"); do
    t0=$(now_ns)
    "$@" >/dev/null
    t1=$(now_ns)
    echo $((t1 - t0))
  done | median | awk '{ printf "%.1f", $1 / 1e6 }'
}

"$BUILD/helpc" "$ROOT/examples/manual.txt" example-manual.hlp
"$BUILD/bench/gen_source" manual generated-manual.txt >/dev/null
"$BUILD/helpc" generated-manual.txt generated-manual.hlp

printf '%-18s %9s %9s %7s %9s %11s\n' file "hlp KB" sections pages "html ms" "view --all ms"
for name in example-manual generated-manual; do
  rm -rf "$name-site"
  html=$(timed "$BUILD/hlptool" html "$name.hlp" "$name-site")
  text=$(timed "$BUILD/hlptool" view --all "$name.hlp")
  sections=$("$BUILD/hlptool" dump "$name.hlp" | awk '/^trailer/ { sub(",", "", $7); print $7 + 1 }')
  printf '%-18s %9d %9d %7d %9s %11s\n' "$name" $(( $(stat -c %s "$name.hlp") / 1024 )) "$sections" \
    "$(ls "$name-site" | grep -c '\.html$')" "$html" "$text"
done
