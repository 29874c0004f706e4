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
dir=$(pwd -P)
failed=0
printf '\\area 1\r\n\\section Intro\r\nHello \\<Next>\r\n\\section Next\r\nBye\r\n' >a.txt
"$helpc" a.txt want.hlp || { echo "FAIL: a.txt does not compile"; exit 1; }

mkfifo twice.x
# The second writer comes once helpc has closed the FIFO after pass 1: while
# pass 1 still holds it open, the second text would join the first in the
# pipe, and pass 1 would read both as one. Pass 2 either blocks in opening
# the FIFO (no descriptor yet) or waits on a descriptor opened without
# blocking; each writer's open blocks until a reader is there.
timeout 20 "$helpc" twice.x twice.hlp >out 2>err &
run=$!
pass_one_closed() {
  local pid fd flags
  pid=$(pgrep -P "$run") || return 0
  for fd in /proc/"$pid"/fd/*; do
    [ "$(readlink "$fd" 2>/dev/null)" = "$dir/twice.x" ] || continue
    flags=$(sed -n 's/^flags:[[:space:]]*//p' "/proc/$pid/fdinfo/${fd##*/}" 2>/dev/null)
    [ -n "$flags" ] && (( 8#$flags & 8#4000 )) || return 1
  done
  return 0
}
timeout 20 dd if=a.txt of=twice.x status=none
waited=0
until pass_one_closed || [ $waited -ge 2000 ]; do sleep 0.01; waited=$((waited + 1)); done
timeout 20 dd if=a.txt of=twice.x status=none
wait "$run"
status=$?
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
