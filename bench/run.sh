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
#   - the median wall time of helpc's own reads and writes without the
#     compile (replay_io: the source read twice in 64 KiB reads, the help
#     file emptied and written in one write per section body and per table,
#     as the file format has it), and the ratio compile/replay: the part of
#     the compile that is not the format's input and output,
#   - the peak resident memory of a compile (/usr/bin/time -v),
#   - the number of read system calls (strace -c), beside the source size
#     in 64 KiB blocks (the source is read once per pass),
# and for the book the share of the compile spent in helpc::FindSection
# (callgrind, inclusive cost in instructions over the total; and, where perf
# can sample, its share of the time). Then comes the lookup micro-benchmark,
# and last the targets, each with the figure of this run and whether it
# holds.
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
REPLAY=$BUILD/bench/replay_io
if ! cmake --build "$BUILD" -j4 --target helpc gen_source helpc_bench_lookup replay_io >"$BUILD/bench-build.log" 2>&1; then
  if [ -x "$HELPC" ] && [ -x "$GEN" ] && [ -x "$LOOKUP" ] && [ -x "$REPLAY" ]; then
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

printf '%-9s %10s %10s %9s %9s %9s %7s %9s %7s %9s %7s %10s %6s\n' \
  source "MB" "hlp MB" "compile" "MB/s" "floor" "ratio" "replay" "ratio" "peak RSS" "reads" "64K blks" "r/blk"
printf '%-9s %10s %10s %9s %9s %9s %7s %9s %7s %9s %7s %10s %6s\n' \
  "" "" "" "ms" "" "ms" "" "ms" "" "KiB" "" "per pass" "/pass"

declare -A RSS RATIO MB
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

  # Compile, floor and replay, interleaved so that all see the same machine.
  : >"$shape.compile.ns"
  : >"$shape.floor.ns"
  : >"$shape.replay.ns"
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
    t0=$(now_ns)
    "$REPLAY" "$src" "$hlp" "$shape.replay"
    t1=$(now_ns)
    echo $((t1 - t0)) >>"$shape.replay.ns"
  done
  rm -f "$shape.copy" "$shape.replay"
  compile_ns=$(median <"$shape.compile.ns")
  floor_ns=$(median <"$shape.floor.ns")
  replay_ns=$(median <"$shape.replay.ns")

  rss=$(/usr/bin/time -f '%M' -o "$shape.time" "$HELPC" "$src" "$hlp" >/dev/null && tail -n 1 "$shape.time")
  RSS[$shape]=$rss
  RATIO[$shape]=$(awk -v c="$compile_ns" -v f="$floor_ns" 'BEGIN { printf "%.2f", c / f }')
  MB[$shape]=$(awk -v size="$size" 'BEGIN { printf "%.0f", size / 1e6 }')
  strace -c -e trace=read -o "$shape.strace" "$HELPC" "$src" "$hlp" >/dev/null
  reads=$(awk '$NF == "read" { print $4 }' "$shape.strace")
  blocks=$(( (size + 65535) / 65536 ))

  awk -v s="$shape" -v size="$size" -v hsize="$got" -v c="$compile_ns" -v f="$floor_ns" -v p="$replay_ns" \
      -v rss="$rss" -v reads="$reads" -v blocks="$blocks" 'BEGIN {
    printf "%-9s %10.2f %10.2f %9.1f %9.1f %9.1f %7.2f %9.1f %7.2f %9d %7d %10d %6.3f\n",
      s, size / 1e6, hsize / 1e6, c / 1e6, size / 1e6 / (c / 1e9), f / 1e6, c / f, p / 1e6, c / p, rss, reads, blocks,
      reads / 2 / blocks
  }'
done

if [ ${#RSS[@]} -ge 2 ]; then
  lo=; hi=
  for shape in $SHAPES; do
    if [ -z "$lo" ] || [ "${RSS[$shape]}" -lt "${RSS[$lo]}" ]; then lo=$shape; fi
    if [ -z "$hi" ] || [ "${RSS[$shape]}" -gt "${RSS[$hi]}" ]; then hi=$shape; fi
  done
  RSS_SPREAD=$(( ${RSS[$hi]} - ${RSS[$lo]} ))
  echo
  echo "peak RSS from ${RSS[$lo]} KiB ($lo, ${MB[$lo]} MB) to ${RSS[$hi]} KiB ($hi, ${MB[$hi]} MB): $RSS_SPREAD KiB apart"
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
    awk '/helpc::(FindSection|NameKey|.*ScanKeys|.*NextKeyBlock|.*FirstNameOf|.*FirstInBlock|.*SameShort|.*SameLong)/ { find += $1 } /memcmp/ { cmp += $1 }
      END { printf "  the lookup (helpc::FindSection, its key scan and NameKey) %.1f%%, memcmp of all callers %.1f%%\n", find, cmp }'
fi

echo
echo "lookup micro-benchmark (one FindSection among 4000 names beside the bare loop over {length, first byte}"
echo "and beside the bare AVX2 scan of the 4000 16-bit keys)"
# Medians of 10 repetitions, the repetitions of all cases interleaved at
# random, so that a lookup and the scan it is held against see the same
# moments of a machine whose load moves.
"$LOOKUP" --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_color=false 2>/dev/null |
  awk '/^case/ { on = 1 } on' | tee lookup.out
LOOKUP_RATIO=$(awk '$1 ~ /_(HitLast|Miss)$/ && $6 != "-" { if ($6 > worst) worst = $6 } END { if (worst != "") print worst }' lookup.out)

# The targets, with this run's figures.
echo
echo "targets (this run)"
target() {  # NAME FIGURE LIMIT TEXT
  if [ -z "$2" ]; then
    printf '  %-68s %8s  %s\n' "$4" "-" "not measured"
  else
    printf '  %-68s %8s  %s\n' "$4" "$2" "$(awk -v v="$2" -v l="$3" 'BEGIN { print (v <= l) ? "holds" : "MISSED" }')"
  fi
}
target large "${RATIO[large]:-}" 1.8 "large body-text source: at most 1.8 x the floor"
target book "${RATIO[book]:-}" 6 "the 4000-section book: at most 6 x the floor"
target lookup "${LOOKUP_RATIO:-}" 1.5 "one lookup among 4000 names, worst case: at most 1.5 x the AVX2 scan"
target manual "${RATIO[manual]:-}" 1.6 "the manual-like source: at most 1.6 x the floor"
target rss "${RSS_SPREAD:-}" 1024 "peak RSS constant over the sources: within 1024 KiB"
