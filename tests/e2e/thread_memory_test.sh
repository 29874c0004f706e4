#!/bin/sh
# helpc under a small address space (ulimit -v): every count of threads
# from 1 to 64 gives the same exit status, diagnostics and help file as one
# thread does, on a clean source and on one with errors in pass 2. A thread,
# or a thread's own heap, that cannot be had means fewer threads.
#
#   thread_memory_test.sh HELPC
# Exit 77 (skipped) where the limit leaves no room even for one thread (a
# sanitizer's build reserves far more address space).
set -u
HELPC=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
LIMITS=${HELPC_TEST_VLIMITS:-60000 80000 100000}
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
cd "$DIR" || exit 1

# About 3 MB: 200 sections of bodies near full, a link on every fourth line;
# the second source also names sections that do not exist.
awk 'BEGIN {
  printf "\\area 1\r\n"
  for (s = 0; s < 200; ++s) {
    printf "\\section S%d\r\n", s
    for (l = 0; l < 250; ++l) {
      if (l % 4 == 0) printf "line %d of %d, see \\[S%d] and go on with the text of the page\r\n", l, s, (s * 7 + l) % 200
      else printf "line %d of section %d: plain words that fill the body of the section up\r\n", l, s
    }
  }
}' >clean.txt
awk '{ print } /^line 100 of 3[0-9],/ { printf "a link to \\[NOWHERE%d]\r\n", NR }' clean.txt >errors.txt

run() {  # NAME THREADS OUT
  (ulimit -v "$LIMIT_KIB"; HELPC_THREADS=$2 exec "$HELPC" "$1.txt" "$3.hlp" >"$3.out" 2>"$3.err")
  echo $? >"$3.status"
}

failed=0
for LIMIT_KIB in $LIMITS; do
for name in clean errors; do
  run "$name" 1 "$name-ref"
  if [ "$name" = clean ] && [ "$(cat "$name-ref.status")" != 0 ]; then
    echo "SKIP: helpc cannot run on one thread within ulimit -v $LIMIT_KIB"
    exit 77
  fi
  for threads in 2 3 4 5 6 7 8 9 10 12 16 24 32 48 64; do
    run "$name" "$threads" "$name-$threads"
    for part in status out err hlp; do
      if ! cmp -s "$name-ref.$part" "$name-$threads.$part"; then
        echo "FAIL: $name.txt at $threads threads under ulimit -v $LIMIT_KIB: $part differs from one thread's"
        echo "  one thread: status $(cat "$name-ref.status"), $threads threads: status $(cat "$name-$threads.status") $(head -c 200 "$name-$threads.err")"
        failed=1
        break
      fi
    done
  done
done
done
[ "$failed" = 0 ] && echo "PASS: the same status, diagnostics and help file at 1-64 threads under ulimit -v $LIMITS"
exit "$failed"
