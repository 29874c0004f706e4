#!/usr/bin/env bash
# helpc beside the tools a user could pick instead to make help pages from
# the same text: makeinfo (Debian's texinfo, writing an Info file) and
# halibut (Debian's halibut, writing an Info file).
#
#   bench/peers.sh [RUNS]
#
# Builds helpc and gen_document (Release) if needed, writes one document as
# a help source, as Texinfo and as Halibut input (bench/gen_document.cpp) at
# each size, checks that every tool takes its input without an error, and
# prints for each tool and size the median wall time of RUNS runs (default
# 3; the tools take turns, run after run), the throughput in MB/s (input
# bytes in 10^6 over the time), the peak resident memory, and each figure's
# ratio to helpc's.
#
# Environment:
#   HELPC_BENCH_BUILD     build directory   (default: <repo>/build-bench)
#   HELPC_BENCH_SCRATCH   scratch folder    (default: /tmp/helpc-bench)
#   HELPC_PEERS_SIZES     sizes in MB       (default: "1 20")
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${HELPC_BENCH_BUILD:-$ROOT/build-bench}
SCRATCH=${HELPC_BENCH_SCRATCH:-/tmp/helpc-bench}/peers
RUNS=${1:-3}
SIZES=${HELPC_PEERS_SIZES:-1 20}

case "$SCRATCH" in
  "$ROOT"|"$ROOT"/*) echo "peers.sh: the scratch folder must lie outside the repository" >&2; exit 2 ;;
esac
for tool in cmake /usr/bin/time awk sort; do
  command -v "$tool" >/dev/null || { echo "peers.sh: $tool is missing (see docs/benchmarks.md)" >&2; exit 2; }
done
PEERS=
if command -v makeinfo >/dev/null; then PEERS="$PEERS makeinfo"; else echo "notice: makeinfo not found (Debian package texinfo); left out"; fi
if command -v halibut >/dev/null; then PEERS="$PEERS halibut"; else echo "notice: halibut not found (Debian package halibut); left out"; fi

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DHELPC_BENCH=ON -DHELPC_TESTS=OFF >/dev/null
fi
if ! cmake --build "$BUILD" -j4 --target helpc gen_document >"$BUILD/peers-build.log" 2>&1; then
  cat "$BUILD/peers-build.log" >&2
  exit 1
fi
HELPC=$BUILD/helpc
GEN=$BUILD/bench/gen_document

mkdir -p "$SCRATCH"
cd "$SCRATCH"

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The command line of each tool for the document of one size.
command_of() {
  case "$1" in
    helpc) echo "$HELPC doc.txt doc.hlp" ;;
    makeinfo) echo "makeinfo --no-split -o doc.info doc.texi" ;;
    halibut) echo "halibut --info=doc-halibut.info doc.but" ;;
  esac
}
input_of() {
  case "$1" in
    helpc) echo doc.txt ;;
    makeinfo) echo doc.texi ;;
    halibut) echo doc.but ;;
  esac
}

printf '%-6s %-9s %8s %10s %9s %10s %9s %9s\n' size tool "input MB" "time ms" "MB/s" "peak KiB" "time x" "memory x"
for mb in $SIZES; do
  "$GEN" help doc.txt "$mb"
  "$GEN" texinfo doc.texi "$mb"
  "$GEN" halibut doc.but "$mb"
  rm -f doc-halibut.info*
  for tool in helpc $PEERS; do
    # Each input must be taken without a message and with exit status 0.
    if ! $(command_of "$tool") >"$tool.out" 2>&1 || [ -s "$tool.out" ]; then
      echo "peers.sh: $tool did not take its $mb MB input cleanly:" >&2
      head -c 2000 "$tool.out" >&2
      exit 1
    fi
    : >"$tool.ns"
  done
  for _ in $(seq "$RUNS"); do
    for tool in helpc $PEERS; do
      cmd=$(command_of "$tool")
      t0=$(now_ns)
      $cmd >/dev/null 2>&1
      t1=$(now_ns)
      echo $((t1 - t0)) >>"$tool.ns"
    done
  done
  declare -A NS=() RSS=()
  for tool in helpc $PEERS; do
    NS[$tool]=$(median <"$tool.ns")
    # shellcheck disable=SC2046
    /usr/bin/time -f '%M' -o "$tool.time" $(command_of "$tool") >/dev/null 2>&1
    RSS[$tool]=$(tail -n 1 "$tool.time")
  done
  for tool in helpc $PEERS; do
    size=$(stat -c %s "$(input_of "$tool")")
    awk -v mb="$mb" -v t="$tool" -v size="$size" -v ns="${NS[$tool]}" -v rss="${RSS[$tool]}" \
        -v hns="${NS[helpc]}" -v hrss="${RSS[helpc]}" 'BEGIN {
      printf "%-6s %-9s %8.2f %10.1f %9.1f %10d %9.1f %9.1f\n",
        mb " MB", t, size / 1e6, ns / 1e6, size / 1e6 / (ns / 1e9), rss, ns / hns, rss / hrss
    }'
  done
done
