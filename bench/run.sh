#!/usr/bin/env bash
# The end-to-end benchmark of helpc: one command, one table.
#
#   bench/run.sh [RUNS]
#
# Builds helpc, gen_source and helpc_bench_lookup (Release) if needed, writes
# the generated help sources into a scratch folder outside the repository,
# checks that each compiles cleanly (exit status 0, no diagnostic, a help
# file of exactly the size the generator predicts), and then, for each
# source, prints:
#   - the median wall time of RUNS compiles (default 7) and the throughput,
#   - the median wall time of the floor on the same files: reading the source
#     twice (cat SRC SRC >/dev/null) and writing as many bytes as the help
#     file holds (cat HLP >COPY), and the ratio compile/floor,
#   - the peak resident memory of a compile (/usr/bin/time -v),
#   - the number of read system calls (strace -c), beside the source size
#     in 64 KiB blocks (the source is read once per pass),
# and for the book the share of the compile spent in helpc::FindSection
# (callgrind, inclusive cost in instructions over the total; and, where perf
# can sample, its share of the time). Last comes the lookup micro-benchmark.
#
# Environment:
#   HELPC_BENCH_BUILD     build directory   (default: <repo>/build-bench)
#   HELPC_BENCH_SCRATCH   scratch folder    (default: /tmp/helpc-bench)
#   HELPC_BENCH_CALLGRIND 0 skips the callgrind run on the book (it takes
#                         some minutes)
#   HELPC_BENCH_SHAPES    the shapes to run (default: manual comments large book)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${HELPC_BENCH_BUILD:-$ROOT/build-bench}
SCRATCH=${HELPC_BENCH_SCRATCH:-/tmp/helpc-bench}
RUNS=${1:-7}
SHAPES=${HELPC_BENCH_SHAPES:-manual comments large book}
CALLGRIND=${HELPC_BENCH_CALLGRIND:-1}

case "$SCRATCH" in
  "$ROOT"|"$ROOT"/*) echo "run.sh: the scratch folder must lie outside the repository" >&2; exit 2 ;;
esac
for tool in cmake /usr/bin/time strace awk sort; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (see docs/benchmarks.md)" >&2; exit 2; }
done

# Build if needed.
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DHELPC_BENCH=ON -DHELPC_TESTS=OFF >/dev/null
fi
HELPC=$BUILD/helpc
GEN=$BUILD/bench/gen_source
LOOKUP=$BUILD/bench/helpc_bench_lookup
if ! cmake --build "$BUILD" -j4 --target helpc gen_source helpc_bench_lookup >"$BUILD/bench-build.log" 2>&1; then
  if [ -x "$HELPC" ] && [ -x "$GEN" ] && [ -x "$LOOKUP" ]; then
    echo "run.sh: the build failed (see $BUILD/bench-build.log); using the programs built before" >&2
  else
    cat "$BUILD/bench-build.log" >&2
    exit 1
  fi
fi

mkdir -p "$SCRATCH"
cd "$SCRATCH"

now_ns() { date +%s%N; }

# Median of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

info() { awk -v k="$2" '$1 == k { print $2 }' "$1.info"; }

printf '%-9s %10s %10s %9s %9s %9s %7s %9s %7s %10s %6s\n' \
  source "MB" "hlp MB" "compile" "MB/s" "floor" "ratio" "peak RSS" "reads" "64K blks" "r/blk"
printf '%-9s %10s %10s %9s %9s %9s %7s %9s %7s %10s %6s\n' \
  "" "" "" "ms" "" "ms" "" "KiB" "" "per pass" "/pass"

declare -A RSS
for shape in $SHAPES; do
  src=$shape.txt
  hlp=$shape.hlp
  "$GEN" "$shape" "$src" >"$shape.info"
  size=$(stat -c %s "$src")

  # The source must compile cleanly, to a help file of the predicted size.
  set +e
  "$HELPC" "$src" "$hlp" >"$shape.diag"
  status=$?
  set -e
  want=$(info "$shape" help_bytes)
  got=$(stat -c %s "$hlp")
  if [ "$status" -ne 0 ] || [ -s "$shape.diag" ] || [ "$got" -ne "$want" ]; then
    echo "run.sh: $shape does not compile cleanly (status $status, $(wc -c <"$shape.diag") bytes of diagnostics, help file $got bytes, expected $want)" >&2
    head -c 2000 "$shape.diag" >&2
    exit 1
  fi

  # Compile and floor, interleaved so that both see the same machine.
  : >"$shape.compile.ns"
  : >"$shape.floor.ns"
  for _ in $(seq "$RUNS"); do
    t0=$(now_ns)
    "$HELPC" "$src" "$hlp" >/dev/null
    t1=$(now_ns)
    echo $((t1 - t0)) >>"$shape.compile.ns"
    t0=$(now_ns)
    cat "$src" "$src" >/dev/null
    cat "$hlp" >"$shape.copy"
    t1=$(now_ns)
    echo $((t1 - t0)) >>"$shape.floor.ns"
  done
  rm -f "$shape.copy"
  compile_ns=$(median <"$shape.compile.ns")
  floor_ns=$(median <"$shape.floor.ns")

  rss=$(/usr/bin/time -f '%M' -o "$shape.time" "$HELPC" "$src" "$hlp" >/dev/null && tail -n 1 "$shape.time")
  RSS[$shape]=$rss
  strace -c -e trace=read -o "$shape.strace" "$HELPC" "$src" "$hlp" >/dev/null
  reads=$(awk '$NF == "read" { print $4 }' "$shape.strace")
  blocks=$(( (size + 65535) / 65536 ))

  awk -v s="$shape" -v size="$size" -v hsize="$got" -v c="$compile_ns" -v f="$floor_ns" \
      -v rss="$rss" -v reads="$reads" -v blocks="$blocks" 'BEGIN {
    printf "%-9s %10.2f %10.2f %9.1f %9.1f %9.1f %7.2f %9d %7d %10d %6.3f\n",
      s, size / 1e6, hsize / 1e6, c / 1e6, size / 1e6 / (c / 1e9), f / 1e6, c / f, rss, reads, blocks,
      reads / 2 / blocks
  }'
done

if [ -n "${RSS[manual]:-}" ] && [ -n "${RSS[large]:-}" ]; then
  echo
  echo "peak RSS, large minus manual: $(( ${RSS[large]} - ${RSS[manual]} )) KiB (target: within 1024 KiB)"
fi

case " $SHAPES " in *" book "*) book=1 ;; *) book=0 ;; esac

if [ "$CALLGRIND" != 0 ] && [ "$book" = 1 ]; then
  echo
  echo "book: share of the compile in helpc::FindSection (callgrind, instructions, inclusive)"
  valgrind --tool=callgrind --callgrind-out-file=book.callgrind "$HELPC" book.txt book.hlp >/dev/null 2>book.valgrind
  callgrind_annotate --inclusive=yes --threshold=100 book.callgrind >book.annotate 2>/dev/null
  awk '
    function ir(s) { gsub(",", "", s); return s + 0 }
    /PROGRAM TOTALS/ { total = ir($1) }
    /helpc::FindSection\(/ && !done { find = ir($1); done = 1 }
    END {
      if (total == 0) { print "  callgrind gave no totals"; exit }
      printf "  total %.0f Ir, FindSection %.0f Ir: %.1f%%\n", total, find, 100 * find / total
    }' book.annotate
fi

# Where perf can sample, the share of the book's time in FindSection (self)
# and in the name comparisons it calls, beside the count of instructions.
if [ "$book" = 1 ] && command -v perf >/dev/null && perf record -q -o book.perf -F 2000 "$HELPC" book.txt book.hlp >/dev/null 2>&1; then
  echo
  echo "book: share of the sampled time (perf, self)"
  perf report -i book.perf --no-children --stdio --sort symbol 2>/dev/null |
    awk '/helpc::FindSection/ { find += $1 } /memcmp/ { cmp += $1 }
      END { printf "  helpc::FindSection %.1f%%, memcmp of all callers (FindSection checks a hit with it) %.1f%%\n", find, cmp }'
fi

echo
echo "lookup micro-benchmark (one FindSection among 4000 names beside the bare loop over {length, first byte})"
"$LOOKUP" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_color=false 2>/dev/null |
  awk '/^case/ { on = 1 } on'
