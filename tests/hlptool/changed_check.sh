#!/usr/bin/env bash
# A help file rewritten while hlptool reads it, as its author recompiles it
# in place: view --all, dump, dump --json and decompile are held on a full
# pipe after they have opened the file and shown its first bytes, the file
# is changed under them, and each must end with status 1 and say that the
# file changed, never show bytes it did not check (under ASan: no report);
# decompile's OUT is not replaced.
#   changed_check.sh HELPC HLPTOOL WORKDIR MANUAL
set -u
helpc=$1 hlptool=$2 work=$3 manual=$4
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$helpc" "$manual" keep.hlp >/dev/null || exit 1
printf '\\area 1\r\n\\section Intro\r\nHello\r\n' >small.txt
"$helpc" small.txt small.hlp >/dev/null || exit 1
size=$(wc -c <keep.hlp)

# Each change writes m.hlp in place (the same file, as a compiler's O_TRUNC).
change() {
  case $1 in
    shorter) cat small.hlp >m.hlp ;;
    longer) cat keep.hlp keep.hlp >m.hlp ;;
    other-bytes) head -c "$size" /dev/zero | tr '\0' '\377' >m.hlp ;;
    truncated) truncate -s $((size / 2)) m.hlp ;;
  esac
}

for command in "view --all" "dump" "dump --json" "decompile"; do
  for how in shorter longer other-bytes truncated; do
    cp keep.hlp m.hlp
    # The reader takes one byte (hlptool has opened and checked the file),
    # changes the file while hlptool waits on the full pipe, then takes the rest.
    # shellcheck disable=SC2086
    timeout 60 "$hlptool" $command m.hlp 2>err.txt |
      { head -c 1 >/dev/null; change "$how"; cat >/dev/null; }
    status=${PIPESTATUS[0]}
    [ "$status" = 1 ] || fail "$command, file $how: status $status, not 1: $(head -c 300 err.txt)"
    grep -q "cannot read m.hlp: the file changed since it was opened" err.txt ||
      fail "$command, file $how: no word of the change in: $(head -c 300 err.txt)"
    ! grep -q "Sanitizer" err.txt || fail "$command, file $how: $(grep -m1 -A4 ERROR err.txt)"
  done
done

# decompile FILE OUT writes OUT under a temporary name and renames it over
# OUT when done: a help file changed under it must leave OUT as it was (or
# absent), and no temporary beside it. decompile is stopped once it writes
# the temporary, the file changed, and it goes on; a help file of 3000
# sections keeps it reading long after it is stopped.
awk 'BEGIN { printf "\\area 1\r\n"
  for (s = 0; s < 3000; s++) {
    printf "\\section S%d\r\n", s
    for (l = 0; l < 250; l++) printf "line %d of section %d, with words that make it long \\<S%d>\r\n", l, s, (s + 1) % 3000
  } }' >big.txt
"$helpc" big.txt big.hlp >/dev/null || exit 1
for out in old none; do
  rm -rf o && mkdir o
  [ "$out" = old ] && printf 'the source as it was\n' >o/out.txt
  cp big.hlp m.hlp
  "$hlptool" decompile m.hlp o/out.txt 2>err.txt &
  pid=$!
  # Stopped once it writes the temporary: the help file is open, its tables read.
  until [[ $(ls -l /proc/$pid/fd 2>/dev/null) == *o/.out.txt.tmp* ]] || ! kill -0 $pid 2>/dev/null; do :; done
  kill -STOP $pid 2>/dev/null
  cat small.hlp >m.hlp
  kill -CONT $pid 2>/dev/null
  wait $pid
  status=$?
  [ "$status" = 1 ] || fail "decompile m.hlp o/out.txt ($out): status $status, not 1: $(head -c 300 err.txt)"
  grep -q "cannot read m.hlp: the file changed since it was opened" err.txt ||
    fail "decompile m.hlp o/out.txt ($out): no word of the change in: $(head -c 300 err.txt)"
  case $out in
    old) [ "$(cat o/out.txt)" = "the source as it was" ] || fail "decompile m.hlp o/out.txt: out.txt replaced" ;;
    none) [ ! -e o/out.txt ] || fail "decompile m.hlp o/out.txt: out.txt written ($(wc -c <o/out.txt) bytes)" ;;
  esac
  [ "$(ls -A o | grep -vx out.txt)" = "" ] || fail "decompile m.hlp o/out.txt ($out): left $(ls -A o)"
done
rm -f big.txt big.hlp m.hlp  # 60 MB each

[ "$failures" = 0 ] && echo "changed_check: all passed"
exit $((failures != 0))
