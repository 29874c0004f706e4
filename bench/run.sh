#!/usr/bin/env bash
# The end-to-end benchmark of helpc: one command, one table, two plots.
#
#   bench/run.sh [RUNS]
#
# Builds helpc, gen_source, floor, helpc_bench_lookup and
# helpc_bench_passes (Release) if
# needed, writes the help sources into a scratch folder outside the
# repository (examples/manual.txt and the generated shapes), checks that
# each compiles cleanly (exit status 0, no diagnostic and, for a generated
# one, a help file of exactly the size the generator predicts), and then,
# for each source, prints:
#   - the median wall time of RUNS compiles (default 7) and the throughput,
#   - the median wall time of the shell floor on the same files (cat SRC SRC
#     >/dev/null; cat HLP >COPY) and the ratio compile / shell floor,
#   - the median wall time of the strict floor (bench/floor.c: the source
#     read twice with read() in 64 KiB blocks, the help file's byte count
#     written from a user buffer into a file opened O_TRUNC) and the ratio
#     compile / strict floor,
#   - the peak resident memory of a compile (/usr/bin/time),
#   - the number of read system calls (strace -f -c: the reader of pass 2
#     may be a thread of its own) beside the source size in
#     64 KiB blocks (the source is read once per pass);
# all three timed in one loop, taking turns, so that they see the same
# machine. For the book it gives the share of the compile spent in
# helpc::FindSection (callgrind; and where perf can sample, of the time).
# Then come the two passes timed apart on the large source and the book for
# 1, 2, 4 and 8 threads of pass 2, the lookup micro-benchmark, the two sweeps that the plots show
# (throughput against source size; time against sections and links), and
# last the targets, each with this run's figure and "holds" or "MISSED".
#
# Environment:
#   HELPC_BENCH_BUILD     build directory   (default: <repo>/build-bench)
#   HELPC_BENCH_SCRATCH   scratch folder    (default: /tmp/helpc-bench)
#   HELPC_BENCH_CALLGRIND 0 skips the callgrind run on the book (it takes
#                         some minutes)
#   HELPC_BENCH_SHAPES    the shapes to run (default: examples manual
#                         comments large book huge)
#   HELPC_BENCH_SWEEPS    0 skips the sweeps and the plots
#   HELPC_BENCH_PLOTS     folder for the plots (default: <repo>/docs/images)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${HELPC_BENCH_BUILD:-$ROOT/build-bench}
SCRATCH=${HELPC_BENCH_SCRATCH:-/tmp/helpc-bench}
RUNS=${1:-7}
SHAPES=${HELPC_BENCH_SHAPES:-examples manual comments large book huge}
CALLGRIND=${HELPC_BENCH_CALLGRIND:-1}
SWEEPS=${HELPC_BENCH_SWEEPS:-1}
PLOTS=${HELPC_BENCH_PLOTS:-$ROOT/docs/images}

case "$SCRATCH" in
  "$ROOT"|"$ROOT"/*) echo "run.sh: the scratch folder must lie outside the repository" >&2; exit 2 ;;
esac
for tool in cmake cc /usr/bin/time strace awk sort; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (see docs/benchmarks.md)" >&2; exit 2; }
done

# Build if needed.
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DHELPC_BENCH=ON -DHELPC_TESTS=OFF >/dev/null
fi
HELPC=$BUILD/helpc
GEN=$BUILD/bench/gen_source
LOOKUP=$BUILD/bench/helpc_bench_lookup
PASSES=$BUILD/bench/helpc_bench_passes
FLOOR=$BUILD/bench/floor
if ! cmake --build "$BUILD" -j4 --target helpc gen_source helpc_bench_lookup helpc_bench_passes floor >"$BUILD/bench-build.log" 2>&1; then
  if [ -x "$HELPC" ] && [ -x "$GEN" ] && [ -x "$LOOKUP" ] && [ -x "$PASSES" ] && [ -x "$FLOOR" ]; then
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

# Writes the source NAME.txt of SHAPE (with gen_source's ARG), unless it is
# there from an earlier run of the same build of gen_source.
make_source() {  # NAME SHAPE [ARG]
  local name=$1 shape=$2 arg=${3:-}
  if [ "$shape" = examples ]; then
    cp "$ROOT/examples/manual.txt" "$name.txt"
    : >"$name.info"
    return
  fi
  if [ -f "$name.txt" ] && [ -f "$name.info" ] && [ "$name.info" -nt "$GEN" ]; then return; fi
  # shellcheck disable=SC2086
  "$GEN" "$shape" "$name.txt" $arg >"$name.info"
}

# The source must compile cleanly, to a help file of the predicted size.
check_clean() {  # NAME
  local name=$1 status got want
  set +e
  "$HELPC" "$name.txt" "$name.hlp" >"$name.diag"
  status=$?
  set -e
  got=$(stat -c %s "$name.hlp")
  want=$(info "$name" help_bytes)
  if [ "$status" -ne 0 ] || [ -s "$name.diag" ] || { [ -n "$want" ] && [ "$got" -ne "$want" ]; }; then
    echo "run.sh: $name does not compile cleanly (status $status, $(wc -c <"$name.diag") bytes of diagnostics, help file $got bytes, expected ${want:-any})" >&2
    head -c 2000 "$name.diag" >&2
    exit 1
  fi
}

# Times the compile, the shell floor and the strict floor of NAME, N times
# each, taking turns; leaves the medians in ns in COMPILE_NS, SHELL_NS and
# STRICT_NS.
time_three() {  # NAME N
  local name=$1 n=$2 src=$1.txt hlp=$1.hlp bytes t0 t1
  bytes=$(stat -c %s "$hlp")
  : >"$name.compile.ns"; : >"$name.shell.ns"; : >"$name.strict.ns"
  for _ in $(seq "$n"); do
    t0=$(now_ns); "$HELPC" "$src" "$hlp" >/dev/null; t1=$(now_ns)
    echo $((t1 - t0)) >>"$name.compile.ns"
    t0=$(now_ns); cat "$src" "$src" >/dev/null; cat "$hlp" >"$name.copy"; t1=$(now_ns)
    echo $((t1 - t0)) >>"$name.shell.ns"
    t0=$(now_ns); "$FLOOR" "$src" "$bytes" "$name.floor"; t1=$(now_ns)
    echo $((t1 - t0)) >>"$name.strict.ns"
  done
  rm -f "$name.copy"
  COMPILE_NS=$(median <"$name.compile.ns")
  SHELL_NS=$(median <"$name.shell.ns")
  STRICT_NS=$(median <"$name.strict.ns")
}

printf '%-9s %9s %9s %9s %8s %9s %6s %9s %6s %9s %7s %9s %6s\n' \
  source "MB" "hlp MB" "compile" "MB/s" "shell" "ratio" "strict" "ratio" "peak RSS" "reads" "64K blks" "r/blk"
printf '%-9s %9s %9s %9s %8s %9s %6s %9s %6s %9s %7s %9s %6s\n' \
  "" "" "" "ms" "" "floor ms" "" "floor ms" "" "KiB" "" "per pass" "/pass"

declare -A RSS STRICT MB
for shape in $SHAPES; do
  make_source "$shape" "$shape"
  check_clean "$shape"
  size=$(stat -c %s "$shape.txt")
  hsize=$(stat -c %s "$shape.hlp")
  runs=$RUNS
  if [ "$size" -gt 1000000000 ]; then runs=$(( RUNS < 3 ? RUNS : 3 )); fi
  time_three "$shape" "$runs"

  rss=$(/usr/bin/time -f '%M' -o "$shape.time" "$HELPC" "$shape.txt" "$shape.hlp" >/dev/null && tail -n 1 "$shape.time")
  RSS[$shape]=$rss
  STRICT[$shape]=$(awk -v c="$COMPILE_NS" -v f="$STRICT_NS" 'BEGIN { printf "%.2f", c / f }')
  MB[$shape]=$(awk -v size="$size" 'BEGIN { printf "%.0f", size / 1e6 }')
  strace -f -c -e trace=read -o "$shape.strace" "$HELPC" "$shape.txt" "$shape.hlp" >/dev/null
  reads=$(awk '$NF == "read" { print $4 }' "$shape.strace")
  blocks=$(( (size + 65535) / 65536 ))

  awk -v s="$shape" -v size="$size" -v hsize="$hsize" -v c="$COMPILE_NS" -v f="$SHELL_NS" -v p="$STRICT_NS" \
      -v rss="$rss" -v reads="$reads" -v blocks="$blocks" 'BEGIN {
    printf "%-9s %9.2f %9.2f %9.1f %8.1f %9.1f %6.2f %9.1f %6.2f %9d %7d %9d %6.3f\n",
      s, size / 1e6, hsize / 1e6, c / 1e6, size / 1e6 / (c / 1e9), f / 1e6, c / f, p / 1e6, c / p, rss, reads, blocks,
      reads / 2 / blocks
  }'
done
rm -f ./*.floor

# Peak memory from the 1 MB manual to the 4 GB source, and the largest.
# The manual is compiled on one thread and the 4 GB source on several, so
# the two are also compared at one count of threads (HELPC_THREADS=8),
# where only the source's size differs.
peak_rss() {  # SHAPE THREADS
  HELPC_THREADS=$2 /usr/bin/time -f '%M' -o "$1.time" "$HELPC" "$1.txt" "$1.hlp" >/dev/null && tail -n 1 "$1.time"
}
RSS_SPREAD=; RSS_MAX=; RSS_SPREAD_8=
if [ -n "${RSS[manual]:-}" ] && [ -n "${RSS[huge]:-}" ]; then
  RSS_SPREAD=$(( ${RSS[huge]} - ${RSS[manual]} ))
  echo
  echo "peak RSS ${RSS[manual]} KiB (manual, ${MB[manual]} MB), ${RSS[huge]} KiB (huge, ${MB[huge]} MB): $RSS_SPREAD KiB apart"
  manual_8=$(peak_rss manual 8)
  huge_8=$(peak_rss huge 8)
  RSS_SPREAD_8=$(( huge_8 - manual_8 ))
  echo "peak RSS with HELPC_THREADS=8: $manual_8 KiB (manual), $huge_8 KiB (huge): $RSS_SPREAD_8 KiB apart"
fi
for shape in $SHAPES; do
  if [ -z "$RSS_MAX" ] || [ "${RSS[$shape]}" -gt "$RSS_MAX" ]; then RSS_MAX=${RSS[$shape]}; fi
done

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

# Where perf can sample, the share of the book's time in the lookup (self)
# and in memcmp, beside the count of instructions.
if [ "$book" = 1 ] && command -v perf >/dev/null && perf record -q -o book.perf -F 2000 "$HELPC" book.txt book.hlp >/dev/null 2>&1; then
  echo
  echo "book: share of the sampled time (perf, self)"
  perf report -i book.perf --no-children --stdio --sort symbol 2>/dev/null |
    awk '/helpc::(FindSection|NameKey|.*ScanKeys|.*NextKeyBlock|.*FirstNameOf|.*FirstInBlock|.*SameShort|.*SameLong)/ { find += $1 } /memcmp/ { cmp += $1 }
      END { printf "  the lookup (helpc::FindSection, its key scan and NameKey) %.1f%%, memcmp of all callers %.1f%%\n", find, cmp }'
fi

# Pass 2 on 1, 2, 4 and 8 threads (HELPC_THREADS), the passes timed apart
# in one process, the counts taking turns.
for shape in large book; do
  case " $SHAPES " in *" $shape "*) ;; *) continue ;; esac
  echo
  echo "$shape: the two passes by threads of pass 2 (medians of $RUNS, in-process)"
  "$PASSES" "$shape.txt" "$shape-passes.hlp" "$RUNS" 1 2 4 8
  rm -f "$shape-passes.hlp"
done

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

# The sweeps: throughput against source size (the large shape from 1 to
# 250 MB), time against sections and links (books of 250 to 4000 sections).
if [ "$SWEEPS" != 0 ]; then
  echo
  echo "sweep: the large shape by size (medians of $RUNS)"
  printf '  %9s %11s %11s %11s %11s %7s\n' "MB" "compile ms" "MB/s" "strict ms" "MB/s" "ratio"
  : >sweep-size.dat
  for mb in 1 4 16 64 250; do
    make_source "large-$mb" large "$mb"
    check_clean "large-$mb"
    time_three "large-$mb" "$RUNS"
    size=$(stat -c %s "large-$mb.txt")
    awk -v size="$size" -v c="$COMPILE_NS" -v f="$STRICT_NS" 'BEGIN {
      printf "%.3f %.1f %.1f %.3f %.3f\n", size / 1e6, size / 1e6 / (c / 1e9), size / 1e6 / (f / 1e9), c / 1e6, f / 1e6 }' >>sweep-size.dat
    tail -n 1 sweep-size.dat | awk '{ printf "  %9.2f %11.1f %11.1f %11.1f %11.1f %7.2f\n", $1, $4, $2, $5, $3, $4 / $5 }'
  done
  rm -f large-*.txt

  echo
  echo "sweep: books by sections (medians of $RUNS)"
  printf '  %9s %9s %11s %11s %7s\n' "sections" "links" "compile ms" "strict ms" "ratio"
  : >sweep-sections.dat
  for n in 250 500 1000 2000 4000; do
    make_source "book-$n" book "$n"
    check_clean "book-$n"
    time_three "book-$n" "$RUNS"
    links=$(info "book-$n" links)
    echo "$n $links $(awk -v c="$COMPILE_NS" -v f="$STRICT_NS" 'BEGIN { printf "%.3f %.3f", c / 1e6, f / 1e6 }')" >>sweep-sections.dat
    tail -n 1 sweep-sections.dat | awk '{ printf "  %9d %9d %11.1f %11.1f %7.2f\n", $1, $2, $3, $4, $3 / $4 }'
  done
  rm -f book-*.txt

  if command -v gnuplot >/dev/null; then
    mkdir -p "$PLOTS"
    gnuplot <<EOF
set terminal svg size 720,420 font "sans,12" background rgb "white"
set output "$PLOTS/throughput.svg"
set title "Throughput against source size (large body-text source)"
set xlabel "source size, MB"
set ylabel "MB/s"
set logscale x 2
set key left top
set grid
plot "sweep-size.dat" using 1:2 with linespoints lw 2 pt 7 title "helpc", \
     "sweep-size.dat" using 1:3 with linespoints lw 2 pt 5 title "strict floor (reads and writes alone)"
set output "$PLOTS/sections.svg"
set title "Time against sections and links (books: bodies full, 1-4 links a line)"
unset logscale x
set xlabel "sections (links: about 1325 a section)"
set ylabel "ms"
set x2label "links, millions"
set x2tics
set link x2 via x * 1325 / 1e6 inverse x * 1e6 / 1325
plot "sweep-sections.dat" using 1:3 with linespoints lw 2 pt 7 title "helpc", \
     "sweep-sections.dat" using 1:4 with linespoints lw 2 pt 5 title "strict floor"
EOF
    echo
    echo "plots: $PLOTS/throughput.svg $PLOTS/sections.svg"
  else
    echo "run.sh: gnuplot is missing (Debian package gnuplot-nox): no plots" >&2
  fi
fi

# The targets, with this run's figures.
echo
echo "targets (this run)"
target() {  # FIGURE LIMIT TEXT
  if [ -z "$1" ]; then
    printf '  %-72s %8s  %s\n' "$3" "-" "not measured"
  else
    printf '  %-72s %8s  %s\n' "$3" "$1" "$(awk -v v="$1" -v l="$2" 'BEGIN { print (v <= l) ? "holds" : "MISSED" }')"
  fi
}
target "${STRICT[examples]:-}" 1.5 "examples/manual.txt: at most 1.5 x the strict floor"
target "${STRICT[manual]:-}" 2.0 "the 1 MB manual shape: at most 2.0 x the strict floor"
target "${STRICT[large]:-}" 1.6 "the large body-text source: at most 1.6 x the strict floor"
target "${STRICT[book]:-}" 2.5 "the 4000-section book: at most 2.5 x the strict floor"
target "$RSS_SPREAD" 256 "peak RSS constant from 1 MB to 4 GB: within 256 KiB (KiB apart)"
target "$RSS_SPREAD_8" 256 "the same at 8 threads of pass 2 on both (KiB apart)"
target "$RSS_MAX" 8192 "peak RSS under 8 MiB on every source (KiB)"
target "${LOOKUP_RATIO:-}" 1.5 "one lookup among 4000 names, worst case: at most 1.5 x the AVX2 scan"
