#!/usr/bin/env bash
# helpc-lsp check on what is not a help source it can hold: each is refused
# with a message on standard error and status 2, in bounded time, and a
# failed write of the report is said.
set -u
lsp=$1
sanitized=${2:-}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0

# expect STATUS PATTERN COMMAND...: the status, and PATTERN in standard error.
expect() {
  local want=$1 pattern=$2
  shift 2
  timeout 20 "$@" >"$dir/out" 2>"$dir/err"
  local got=$?
  if [ "$got" != "$want" ] || ! grep -q -- "$pattern" "$dir/err"; then
    echo "FAIL: $* gave status $got (want $want), stderr: $(cat "$dir/err")"
    failed=1
  fi
}

expect 2 "cannot read /dev/zero: not a regular file" "$lsp" check /dev/zero
mkfifo "$dir/fifo"
expect 2 "not a regular file" "$lsp" check "$dir/fifo"
expect 2 "cannot read $dir: not a regular file" "$lsp" check "$dir"
truncate -s 5G "$dir/sparse.txt"
expect 2 "larger than the limit of 1073741824 bytes" "$lsp" check "$dir/sparse.txt"
# Memory that cannot be had is reported, not an abort (not under the
# sanitizers, which reserve more address space than the limit).
truncate -s 600M "$dir/big.txt"
[ -n "$sanitized" ] || expect 2 "cannot check $dir/big.txt: out of memory" bash -c 'ulimit -v 400000; exec "$0" check "$1"' "$lsp" "$dir/big.txt"
# A report that cannot be written.
printf '\\section A\r\n' >"$dir/a.txt"
expect 2 "cannot write standard output: No space left on device" bash -c 'exec "$0" check "$1" >/dev/full' "$lsp" "$dir/a.txt"
# The other files of the command line are still checked.
expect 2 "not a regular file" bash -c '"$0" check /dev/zero "$1" >"$2"' "$lsp" "$dir/a.txt" "$dir/out2"
grep -q "a.txt:1:1: error: Section outside any area" "$dir/out2" || { echo "FAIL: a.txt not checked after /dev/zero"; failed=1; }
exit $failed
