#!/usr/bin/env bash
# Inputs that are no help file to read: a device without end, a FIFO with
# no writer, a file larger than a help file can be. Every command that reads
# a help file refuses each at once, before reading a byte, with the reason
# and status 2, at once: one that blocked or read on would meet the 10 s
# timeout. serve refuses a help source that is no regular file the same way.
#   inputs_check.sh HLPTOOL WORKDIR
set -u
hlptool=$1 work=$2
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkfifo nowriter.fifo
truncate -s 300M huge.hlp  # sparse: larger than 4000 bodies of 64000 bytes and the tables
for command in check dump "dump --json" "view --all" decompile; do
  for input in /dev/zero nowriter.fifo huge.hlp; do
    case $input in
      huge.hlp) reason="larger than a help file can be (256032042 bytes)" ;;
      *) reason="not a regular file" ;;
    esac
    # shellcheck disable=SC2086
    timeout 10 "$hlptool" $command "$input" >out.txt 2>err.txt
    status=$?
    [ "$status" = 2 ] || fail "$command $input: status $status, not 2: $(head -c 200 err.txt)"
    grep -qF "hlptool: cannot read $input: $reason" err.txt || fail "$command $input: not refused: $(head -c 200 err.txt)"
    [ ! -s out.txt ] || fail "$command $input: wrote $(wc -c <out.txt) bytes"
  done
done

# serve compiles its SOURCE again on every save: a source that is no
# regular file is refused as the commands above refuse a help file, at once.
mkdir folder.txt
for input in /dev/zero nowriter.fifo folder.txt; do
  case $input in
    folder.txt) reason="Is a directory" ;;
    *) reason="not a regular file" ;;
  esac
  timeout 10 "$hlptool" serve --port=0 --exit-after=5 "$input" >out.txt 2>err.txt
  status=$?
  if grep -q "serve is not in this build" err.txt; then break; fi
  [ "$status" = 2 ] || fail "serve $input: status $status, not 2: $(head -c 200 err.txt)"
  [ "$(cat err.txt)" = "hlptool: cannot read $input: $reason" ] || fail "serve $input: not refused: $(head -c 200 err.txt)"
  [ ! -s out.txt ] || fail "serve $input: wrote $(wc -c <out.txt) bytes"
done

[ "$failures" = 0 ] && echo "inputs_check: all passed"
exit $((failures != 0))
