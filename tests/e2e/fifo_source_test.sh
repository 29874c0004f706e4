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
printf '\\area 1\r\n\\section Intro\r\nHello \\<Next>\r\n\\section Next\r\nBye\r\n' >a.txt
"$helpc" a.txt want.hlp || { echo "FAIL: a.txt does not compile"; exit 1; }

mkfifo twice.x
# The second writer comes a second after the first has gone: sooner, and
# pass 1 could still be reading, and read both texts as one.
(cat a.txt >twice.x; sleep 1; cat a.txt >twice.x) &
timeout 20 "$helpc" twice.x twice.hlp >out 2>err
status=$?
wait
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
