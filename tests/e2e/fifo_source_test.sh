#!/usr/bin/env bash
# helpc on a FIFO source: written twice (once for each pass) it compiles to
# the help file of the same text in a file; written once, the run ends within
# the wait with status 2 and the report that the source changed between the
# passes, and the help file is left empty.
set -u
helpc=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
failed=0
source='\\area 1\r\n\\section Intro\r\nHello \\<Next>\r\n\\section Next\r\nBye\r\n'
# shellcheck disable=SC2059
printf "$source" >a.txt
"$helpc" a.txt want.hlp || { echo "FAIL: a.txt does not compile"; exit 1; }

mkfifo twice.x nap
# The second writer comes once helpc has closed the FIFO after pass 1: while
# pass 1 still holds it open, the second text would join the first in the
# pipe, and pass 1 would read both as one. So the first writer keeps the
# FIFO open (pass 1 cannot end) until helpc is seen holding it, then closes
# it, and the second waits for that descriptor to go. Pass 2 either blocks
# in opening the FIFO (no descriptor yet) or waits on a descriptor opened
# without blocking; each writer's open blocks until a reader is there.
# Pass 2 must be written within helpc's wait, however busy the machine:
# from the first write on, the shell forks nothing (printf and read are its
# own, and a read from the FIFO nap, which nobody writes, is its sleep).
exec {nap}<>nap
"$helpc" twice.x twice.hlp >out 2>err &
run=$!
# Should helpc hang, it is ended, and a writer that waits to open the FIFO
# is let through; a line on nap tells the watchdog that all went well.
(
  trap - EXIT
  if ! read -r -t 20 -u "$nap"; then
    kill "$run"
    exec 3<>twice.x
    read -r -t 1 -u "$nap"
  fi
) >/dev/null 2>&1 &
watchdog=$!
# How helpc holds the FIFO: none, blocking (pass 1) or waiting (pass 2).
holds() {
  local fd field value flags
  held=none
  [ -d "/proc/$run" ] || return
  for fd in /proc/"$run"/fd/*; do
    [ "$fd" -ef twice.x ] || continue
    flags=
    while read -r field value; do
      [ "$field" = flags: ] && flags=$value
    done <"/proc/$run/fdinfo/${fd##*/}" 2>/dev/null
    [ -n "$flags" ] || continue
    if (( 8#$flags & 8#4000 )); then held=waiting; else held=blocking; return; fi
  done
}
exec {writer}>twice.x
# shellcheck disable=SC2059
printf "$source" >&"$writer"
waited=0
until holds; [ $held = blocking ] || [ $waited -ge 4000 ]; do read -r -t 0.005 -u "$nap"; waited=$((waited + 1)); done
exec {writer}>&-
until holds; [ $held != blocking ] || [ $waited -ge 4000 ]; do read -r -t 0.005 -u "$nap"; waited=$((waited + 1)); done
# shellcheck disable=SC2059
printf "$source" >twice.x
wait "$run"
status=$?
echo >&"$nap"
wait "$watchdog"
if [ $status != 0 ] || ! cmp -s want.hlp twice.hlp; then
  echo "FAIL: a FIFO written twice: status $status, $(cat out err)"
  failed=1
fi

mkfifo once.x
(cat a.txt >once.x) &
start=$(date +%s)
timeout 20 "$helpc" once.x once.hlp >out 2>err
status=$?
wait
if [ $status != 2 ] || [ -s out ] || [ "$(cat err)" != "$(printf 'helpc: once.x changed between the two passes\r')" ]; then
  echo "FAIL: a FIFO written once: status $status, stdout [$(cat out)], stderr [$(cat err)]"
  failed=1
fi
[ -f once.hlp ] && [ ! -s once.hlp ] || { echo "FAIL: a FIFO written once leaves once.hlp other than empty"; failed=1; }
[ $(($(date +%s) - start)) -lt 15 ] || { echo "FAIL: a FIFO written once held the run"; failed=1; }
exit $failed
