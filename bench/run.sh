#!/usr/bin/env bash
# The end-to-end benchmark of helpc: one command, one table, two plots.
#
#   bench/run.sh [RUNS]
#
# Builds helpc, hlptool, gen_source, floor, spawn_time, capi_walk,
# helpc_bench_lookup and helpc_bench_passes (Release) if needed, writes the
# help sources into a scratch folder outside the repository
# (examples/manual.txt and the generated shapes), checks that each compiles
# cleanly (exit status 0, no diagnostic and, for a generated one, a help
# file of exactly the size the generator predicts), and then prints:
#   - for each source, the strict floor (bench/floor.c: the source read
#     twice with read() in 64 KiB blocks, the help file's byte count written
#     from a user buffer in 64 KiB writes into a file opened O_TRUNC) and
#     helpc by default, on one thread and on four: every command timed by
#     spawn_time from posix_spawn to wait4 with no shell around it, all the
#     commands of all the sources taking turns in RUNS rounds (default 7);
#     the medians, helpc's ratio to the floor, the spread (helpc's quartiles
#     over the floor's median) and the peak resident memory (wait4's
#     rusage, the highest of every run of the source);
#   - the read system calls of each pass (strace -f -c) beside the source
#     in 64 KiB blocks;
#   - on the book's help file, capi_walk (every page through the C API) and
#     hlptool html, into an empty folder and over the site it wrote before,
#     timed the same way.
# For the book it gives the share of the compile spent in
# helpc::FindSection (callgrind; and where perf can sample, of the time).
# Then come the two passes timed apart on the large source and the book for
# 1, 2, 4 and 8 threads of pass 2, the lookup micro-benchmark, the two
# sweeps that the plots show (throughput against source size; time against
# sections and links), and last the targets, each with this run's figure
# and "holds" or "MISSED".
#
# Environment:
#   HELPC_BENCH_BUILD     build directory   (default: <repo>/build-bench)
#   HELPC_BENCH_SCRATCH   scratch folder    (default: /tmp/helpc-bench)
#   HELPC_BENCH_CALLGRIND 0 skips the callgrind run on the book (it takes
#                         some minutes)
#   HELPC_BENCH_SHAPES    the shapes to run (default: examples manual
#                         comments large book; huge, the 4 GiB source, on
#                         request)
#   HELPC_BENCH_TOOL_RUNS rounds of the tools on the book's help file
#                         (default 5; 0 leaves them out)
#   HELPC_BENCH_HELPC, HELPC_BENCH_HLPTOOL, HELPC_BENCH_CAPI
#                         other programs to time in place of the build's
#                         (another build, to compare)
#   HELPC_BENCH_COMPARE   another helpc timed in the same rounds as this
#                         one, in a table of its own above this one's
#   HELPC_BENCH_SWEEPS    0 skips the sweeps and the plots
#   HELPC_BENCH_PLOTS     folder for the plots (default: <repo>/docs/images)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${HELPC_BENCH_BUILD:-$ROOT/build-bench}
SCRATCH=${HELPC_BENCH_SCRATCH:-/tmp/helpc-bench}
RUNS=${1:-7}
SHAPES=${HELPC_BENCH_SHAPES:-examples manual comments large book}
TOOL_RUNS=${HELPC_BENCH_TOOL_RUNS:-5}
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
HELPC=${HELPC_BENCH_HELPC:-$BUILD/helpc}
COMPARE=${HELPC_BENCH_COMPARE:-}
GEN=$BUILD/bench/gen_source
LOOKUP=$BUILD/bench/helpc_bench_lookup
PASSES=$BUILD/bench/helpc_bench_passes
FLOOR=$BUILD/bench/floor
SPAWN=$BUILD/bench/spawn_time
CAPI=${HELPC_BENCH_CAPI:-$BUILD/bench/capi_walk}
HLPTOOL=${HELPC_BENCH_HLPTOOL:-$BUILD/hlptool}
if ! cmake --build "$BUILD" -j3 --target helpc gen_source helpc_bench_lookup helpc_bench_passes floor spawn_time \
    capi_walk hlptool >"$BUILD/bench-build.log" 2>&1; then
  if [ -x "$HELPC" ] && [ -x "$GEN" ] && [ -x "$LOOKUP" ] && [ -x "$PASSES" ] && [ -x "$FLOOR" ] && [ -x "$SPAWN" ]; then
    echo "run.sh: the build failed (see $BUILD/bench-build.log); using the programs built before" >&2
  else
    cat "$BUILD/bench-build.log" >&2
    exit 1
  fi
fi

mkdir -p "$SCRATCH"
cd "$SCRATCH"

# Times the commands of the list file $1 (label TAB word TAB word ...) from
# spawn to exit, $2 rounds taking turns; spawn_time prints, a line each, the
# label, the median, lowest and highest time in microseconds, the quartiles
# and the peak RSS in KiB.
spawn_times() {  # LIST ROUNDS
  "$SPAWN" "$2" "$1"
}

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

# Times the compiles of NAME beside its strict floor, ROUNDS rounds taking
# turns, each command from spawn to exit; leaves the medians in us in
# COMPILE_US and STRICT_US.
time_two() {  # NAME ROUNDS
  local name=$1 bytes
  bytes=$(stat -c %s "$name.hlp")
  printf 'strict\t%s\t%s.txt\t%s\t%s.hlp\ncompile\t%s\t%s.txt\t%s.hlp\n' \
    "$FLOOR" "$name" "$bytes" "$name" "$HELPC" "$name" "$name" >"$name.list"
  spawn_times "$name.list" "$2" >"$name.times"
  COMPILE_US=$(awk '$1 == "compile" { print $2 }' "$name.times")
  STRICT_US=$(awk '$1 == "strict" { print $2 }' "$name.times")
}

# The sources first, each checked; then one list of commands for all of
# them: each source's strict floor and its compile by default, on one
# thread and on four, all taking turns in one run.
declare -A MB
: >main.list
for shape in $SHAPES; do
  make_source "$shape" "$shape"
  check_clean "$shape"
  MB[$shape]=$(awk -v size="$(stat -c %s "$shape.txt")" 'BEGIN { printf "%.2f", size / 1e6 }')
  # The floor writes over the help file itself, so that its O_TRUNC meets
  # the old file that helpc's emptying meets (the one the command before
  # wrote); the last command of each source is a compile.
  printf 'strict:%s\t%s\t%s.txt\t%s\t%s.hlp\n' "$shape" "$FLOOR" "$shape" "$(stat -c %s "$shape.hlp")" "$shape" >>main.list
  for program in ${COMPARE:+"$COMPARE"} "$HELPC"; do
    prefix=
    if [ "$program" != "$HELPC" ]; then prefix=other-; fi
    for threads in default 1 4; do
      printf '%s%s:%s\tHELPC_THREADS=%s\t%s\t%s.txt\t%s.hlp\n' "$prefix" "$threads" "$shape" \
        "${threads#default}" "$program" "$shape" "$shape" >>main.list
    done
  done
done
echo "helpc from spawn to exit against the strict floor: medians of $RUNS rounds taking turns"
echo "(ratio: helpc's median over the floor's; spread: helpc's first and third quartile over the floor's median)"
spawn_times main.list "$RUNS" >main.times

declare -A RATIO RSS
# One table of the compiles of a program (the prefix of its labels).
table() {  # PREFIX
  printf '\n%-9s %8s %9s | %-26s | %-26s | %-26s | %8s\n' source MB "floor ms" " default: ms  ratio spread" \
    " 1 thread" " 4 threads" "peak KiB"
  for shape in $SHAPES; do
    line=$(awk -v s="$shape" -v mb="${MB[$shape]}" -v p="$1" '
      { split($1, k, ":"); if (k[2] != s) next
        if (k[1] == "strict") { f = $2; next }
        if (substr(k[1], 1, length(p)) != p) next
        c = substr(k[1], length(p) + 1)
        if (p == "" && c ~ /^other-/) next
        med[c] = $2; q1[c] = $5; q3[c] = $6; if ($7 > rss) rss = $7 }
      END {
        printf "%-9s %8s %9.2f", s, mb, f / 1e3
        n = split("default 1 4", t, " ")
        for (i = 1; i <= n; ++i) {
          c = t[i]
          printf " | %8.1f %5.2f %5.2f-%5.2f", med[c] / 1e3, med[c] / f, q1[c] / f, q3[c] / f
        }
        printf " | %8d\t%.4f\t%d\n", rss, med["default"] / f, rss
      }' main.times)
    if [ -z "$1" ]; then
      RATIO[$shape]=$(echo "$line" | cut -f2)
      RSS[$shape]=$(echo "$line" | cut -f3)
    fi
    echo "$line" | cut -f1
  done
}
if [ -n "$COMPARE" ]; then
  echo
  echo "the other helpc ($COMPARE), in the same rounds:"
  table other-
  echo
  echo "this helpc ($HELPC):"
fi
table ""

# The reads of each pass, beside the source in 64 KiB blocks.
echo
echo "read system calls a pass (strace -f), beside the source in 64 KiB blocks"
for shape in $SHAPES; do
  strace -f -c -e trace=read -o "$shape.strace" "$HELPC" "$shape.txt" "$shape.hlp" >/dev/null
  reads=$(awk '$NF == "read" { print $4 }' "$shape.strace")
  blocks=$(( ($(stat -c %s "$shape.txt") + 65535) / 65536 ))
  awk -v s="$shape" -v r="$reads" -v b="$blocks" 'BEGIN { printf "  %-9s %9d reads %9d blocks %6.3f a block a pass\n", s, r, b, r / 2 / b }'
done

RSS_MAX=
for shape in $SHAPES; do
  if [ -z "$RSS_MAX" ] || [ "${RSS[$shape]}" -gt "$RSS_MAX" ]; then RSS_MAX=${RSS[$shape]}; fi
done

# The tools on the book's help file: the C API walking every page, and
# hlptool html into an empty folder and over the site it wrote before.
CAPI_S=; HTML_S=; HTML_OVER_S=
case " $SHAPES " in *" book "*)
  if [ "$TOOL_RUNS" != 0 ] && [ -x "$CAPI" ] && [ -x "$HLPTOOL" ]; then
    rm -rf book-site book-site-over
    "$HLPTOOL" html book.hlp book-site-over >/dev/null
    printf 'capi\t%s\tbook.hlp\n!\t/bin/rm\t-rf\tbook-site\nhtml\t%s\thtml\tbook.hlp\tbook-site\nhtml-over\t%s\thtml\tbook.hlp\tbook-site-over\n' \
      "$CAPI" "$HLPTOOL" "$HLPTOOL" >tools.list
    spawn_times tools.list "$TOOL_RUNS" >tools.times
    CAPI_S=$(awk '$1 == "capi" { printf "%.2f", $2 / 1e6 }' tools.times)
    HTML_S=$(awk '$1 == "html" { printf "%.2f", $2 / 1e6 }' tools.times)
    HTML_OVER_S=$(awk '$1 == "html-over" { printf "%.2f", $2 / 1e6 }' tools.times)
    echo
    echo "the tools on book.hlp ($(awk -v s="$(stat -c %s book.hlp)" 'BEGIN { printf "%.1f", s / 1048576 }') MiB), medians of $TOOL_RUNS, s:"
    awk '{ printf "  %-10s %7.2f (%.2f-%.2f), peak %d KiB\n", $1, $2 / 1e6, $3 / 1e6, $4 / 1e6, $7 }' tools.times
    echo "  (html: into a folder emptied before each round, untimed; html-over: over the site of the round before;"
    echo "   the site: $(du -sb book-site | awk '{ printf "%.1f MB", $1 / 1e6 }') in $(find book-site -type f | wc -l) files)"
    rm -rf book-site book-site-over
  fi
esac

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
    time_two "large-$mb" "$RUNS"
    size=$(stat -c %s "large-$mb.txt")
    awk -v size="$size" -v c="$COMPILE_US" -v f="$STRICT_US" 'BEGIN {
      printf "%.3f %.1f %.1f %.3f %.3f\n", size / 1e6, size / 1e6 / (c / 1e6), size / 1e6 / (f / 1e6), c / 1e3, f / 1e3 }' >>sweep-size.dat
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
    time_two "book-$n" "$RUNS"
    links=$(info "book-$n" links)
    echo "$n $links $(awk -v c="$COMPILE_US" -v f="$STRICT_US" 'BEGIN { printf "%.3f %.3f", c / 1e3, f / 1e3 }')" >>sweep-sections.dat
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
target "${RATIO[examples]:-}" 1.5 "examples/manual.txt: at most 1.5 x the strict floor"
target "${RATIO[manual]:-}" 2.0 "the 1 MB manual shape: at most 2.0 x the strict floor"
target "${RATIO[large]:-}" 1.2 "the large body-text source: at most 1.2 x the strict floor"
target "${RATIO[book]:-}" 1.8 "the 4000-section book: at most 1.8 x the strict floor"
target "$RSS_MAX" 8191 "peak RSS under 8 MiB on every source and thread count (KiB)"
target "$CAPI_S" 1.0 "walking every page of the book's help file through the C API (s)"
target "$HTML_S" 3.0 "hlptool html of the book's help file into an empty folder (s)"
target "$HTML_OVER_S" 3.0 "hlptool html of it over the site written before (s)"
target "${LOOKUP_RATIO:-}" 1.5 "one lookup among 4000 names, worst case: at most 1.5 x the AVX2 scan"
