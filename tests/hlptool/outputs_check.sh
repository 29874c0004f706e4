#!/usr/bin/env bash
# hlptool's outputs as a person meets them on a POSIX system: decompile's
# OUT and html's OUTDIR never replace the help file read, html follows no
# link planted in OUTDIR, FILE and OUT the same FIFO is refused at once, failed
# writes name their reason, and with a failure injected into each stat
# call in turn (strace, where it is installed) the help file stays whole.
#   outputs_check.sh HELPC HLPTOOL WORKDIR
set -u
helpc=$1 hlptool=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect STATUS STDERR-PATTERN COMMAND...: runs the command (10 s at most).
expect() {
  local want=$1 pattern=$2
  shift 2
  timeout 10 "$@" >out.txt 2>err.txt
  local got=$?
  [ "$got" = "$want" ] || fail "$* gave status $got, not $want: $(cat err.txt)"
  [ -z "$pattern" ] || grep -q -- "$pattern" err.txt || fail "$*: no '$pattern' in: $(cat err.txt)"
}

printf '\\area 1\r\n\\section Intro\r\nHello \\<Next>\r\n\\section Next\r\nBye\r\n' >m.txt
"$helpc" m.txt m.hlp || exit 1
cp m.hlp keep.hlp
intact() { cmp -s "$1" keep.hlp || fail "$2: the help file was changed"; }

# decompile: OUT the help file itself, by its name, a hard link, a symlink.
expect 1 "is the help file itself" "$hlptool" decompile m.hlp m.hlp
intact m.hlp "decompile m.hlp m.hlp"
ln m.hlp hard.hlp && ln -s m.hlp soft.hlp
expect 1 "is the help file itself" "$hlptool" decompile m.hlp hard.hlp
expect 1 "is the help file itself" "$hlptool" decompile soft.hlp m.hlp
intact m.hlp "decompile over a link to it"
rm hard.hlp soft.hlp

# decompile: OUT replaced whole, its mode kept; a failed write leaves it.
printf 'old\n' >out.src && chmod 640 out.src
expect 0 "" "$hlptool" decompile m.hlp out.src
"$helpc" out.src back.hlp && cmp -s back.hlp m.hlp || fail "decompile to out.src: no round trip"
[ "$(stat -c %a out.src)" = 640 ] || fail "decompile to out.src: mode $(stat -c %a out.src), not 640"
ls -a | grep -q '\.tmp' && fail "a temporary was left: $(ls -a)"
printf 'old\n' >target.src && ln -s target.src link.src
expect 0 "" "$hlptool" decompile m.hlp link.src
[ -L link.src ] || fail "decompile replaced the symbolic link link.src with a file"
"$helpc" target.src back2.hlp && cmp -s back2.hlp m.hlp || fail "decompile through a link: no round trip"
mkdir ro && chmod 555 ro
if ! touch ro/probe 2>/dev/null; then
  expect 1 "cannot write ro/x.txt: Permission denied" "$hlptool" decompile m.hlp ro/x.txt
fi
expect 1 "cannot write dir.txt: Is a directory" sh -c "mkdir dir.txt && exec \"$hlptool\" decompile m.hlp dir.txt"

# decompile: FILE and OUT the same FIFO (a FIFO is no help file to read:
# refused at once, inputs_check.sh), and OUT a FIFO of its own.
mkfifo f.fifo
expect 2 "cannot read f.fifo: not a regular file" "$hlptool" decompile f.fifo f.fifo
mkfifo o.fifo
(timeout 10 cat o.fifo >from-fifo.txt &)
expect 0 "" "$hlptool" decompile m.hlp o.fifo
sleep 0.2
"$helpc" from-fifo.txt fifo.hlp && cmp -s fifo.hlp m.hlp || fail "decompile into a FIFO: no round trip"

# html: a symlink planted in OUTDIR, a dangling one, a folder, the input.
mkdir o && echo victim >victim.txt
ln -s ../victim.txt o/s0.html
expect 1 "o/s0.html is not a regular file of a previous site" "$hlptool" html m.hlp o
[ "$(cat victim.txt)" = victim ] || fail "html wrote through a symlink"
[ ! -e o/index.html ] || fail "html wrote part of a site it refused"
rm o/s0.html && ln -s ../outside.html o/s1.html
expect 1 "o/s1.html is not a regular file of a previous site" "$hlptool" html m.hlp o
[ ! -e outside.html ] || fail "html created a file outside OUTDIR"
rm o/s1.html && mkdir o/help.css
expect 1 "o/help.css is not a regular file of a previous site" "$hlptool" html m.hlp o
rmdir o/help.css
cp m.hlp o/s1.html
expect 1 "o/s1.html is the help file itself" "$hlptool" html o/s1.html o
cmp -s o/s1.html keep.hlp || fail "html o/s1.html o replaced its input"
rm o/s1.html
expect 0 "" "$hlptool" html m.hlp o
expect 0 "" "$hlptool" html m.hlp o # a previous site is written over
[ "$(ls -a o | tr '\n' ' ')" = ". .. help.css help.js index.html s0.html s1.html search-0.js search-index.js search-t0.js search.html " ] || fail "html left: $(ls -a o)"
[ "$(stat -c %a o/s0.html)" = "$(printf '%o' $((0666 & ~$(umask))))" ] ||
  fail "html page mode $(stat -c %a o/s0.html)"

# Standard output that cannot be written names its reason.
if [ -w /dev/full ]; then
  expect 1 "cannot write standard output: No space left on device" sh -c "exec \"$hlptool\" dump m.hlp >/dev/full"
fi

# A run under strace: LeakSanitizer cannot work under a tracer, so a
# sanitizer build leaves leaks to the runs without one.
# (env, not a function: expect runs its command through timeout).
no_leak_check="ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# A write that fails names its file and reason, and leaves no temporary.
if command -v strace >/dev/null; then
  expect 1 "cannot write full/index.html: No space left on device" \
    env "$no_leak_check" strace -f -o /dev/null -e trace=fchmod -e inject=fchmod:error=ENOSPC "$hlptool" html m.hlp full
  [ -z "$(ls -A full)" ] || fail "a failed html left: $(ls -A full)"
  cp out.src out.keep
  expect 1 "cannot write out.src: No space left on device" \
    env "$no_leak_check" strace -f -o /dev/null -e trace=fchmod -e inject=fchmod:error=ENOSPC "$hlptool" decompile m.hlp out.src
  cmp -s out.src out.keep || fail "a failed decompile changed out.src"
fi

# A failure injected into each stat call in turn: the help file stays, and
# a run that says it succeeded wrote the right source.
if command -v strace >/dev/null; then
  for when in $(seq 1 30); do
    for call in newfstatat fstat statx; do
      cp keep.hlp d.hlp && rm -f d.txt
      env "$no_leak_check" strace -f -o /dev/null -e trace=$call -e inject=$call:error=EIO:when=$when \
        "$hlptool" decompile d.hlp d.hlp >/dev/null 2>&1
      intact d.hlp "decompile d.hlp d.hlp, $call fails at call $when"
      cp keep.hlp d.hlp
      env "$no_leak_check" strace -f -o /dev/null -e trace=$call -e inject=$call:error=EIO:when=$when \
        "$hlptool" decompile d.hlp d.txt >/dev/null 2>&1
      st=$?
      intact d.hlp "decompile d.hlp d.txt, $call fails at call $when"
      if [ $st = 0 ]; then
        "$helpc" d.txt d2.hlp && cmp -s d2.hlp keep.hlp || fail "status 0 with $call failing at $when, no round trip"
      fi
      mkdir -p s && cp keep.hlp s/s0.html
      env "$no_leak_check" strace -f -o /dev/null -e trace=$call -e inject=$call:error=EIO:when=$when \
        "$hlptool" html s/s0.html s >/dev/null 2>&1
      cmp -s s/s0.html keep.hlp || fail "html s/s0.html s replaced its input with $call failing at $when"
      rm -rf s
    done 2>/dev/null
  done
else
  echo "notice: strace is not installed; the injected stat failures are not tried"
fi

[ $failures = 0 ] && echo "outputs: all checks passed"
exit $((failures != 0))
