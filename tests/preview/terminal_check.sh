#!/usr/bin/env bash
# hlptool view on a terminal, tested as a person uses it: the real program
# runs in a tmux pane, keys are sent to it, and the pane is read back with
# its colour escapes. The first page shows with its colours, a link is
# followed and Backspace returns, a search finds a word on another page, a
# resize redraws, and q leaves the terminal as it was.
#   terminal_check.sh HLPTOOL FIXTURE.hlp
# Exits 77 (skipped) when tmux is not installed.
set -euo pipefail
hlptool=$1
file=$2

if ! command -v tmux >/dev/null; then
  echo "notice: tmux is not installed (Debian's tmux); the terminal check is skipped"
  exit 77
fi

socket="hlptool-view-$$"
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() { tmux_ kill-server 2>/dev/null || true; }
trap cleanup EXIT

# The pane, with escapes (-e), one line per row.
capture() { tmux_ capture-pane -p -e -t view; }

# Waits until the pane shows what `grep -E` finds for $1 (in row $2 when
# given, counted from 1), or fails showing the pane.
expect() {
  local pattern=$1 row=${2:-} what
  for _ in $(seq 100); do
    if [ -n "$row" ]; then what=$(capture | sed -n "${row}p"); else what=$(capture); fi
    if grep -qE -- "$pattern" <<<"$what"; then return 0; fi
    sleep 0.05
  done
  echo "FAIL: the pane never showed /$pattern/${row:+ in row $row}; it shows:"
  capture | cat -v
  exit 1
}

esc=$'\e'
tmux_ new-session -d -s view -x 80 -y 24 \
  "env TERM=tmux-256color LANG=C.UTF-8 '$hlptool' view '$file'; echo \"view ended with status \$?\"; sleep 30"

# The first page: its title in the top line, its first row yellow on blue
# (palette 14 on 1), the second row with a red background (4), the bottom
# line listing the keys.
expect ' Colours +section 0 of 3' 1
expect "${esc}\\[44m" 2
expect "${esc}\\[41m" 3
expect "${esc}\\[43m" 4
expect 'Tab link .* q quit' 24
# The two kinds of link in their styles: \<...> black on cyan, \[...] black on green.
expect "${esc}\\[30m${esc}\\[46mSecond page" 5
expect "${esc}\\[30m${esc}\\[42mThird page" 6

# Tab selects the first link (black on bright white); Enter follows it.
tmux_ send-keys -t view Tab
expect "${esc}\\[30m${esc}\\[107mSecond page" 5
tmux_ send-keys -t view Enter
expect ' Second page +section 1 of 3' 1
expect 'The second page holds the word zebra' 2

# Backspace goes back to the page the link was followed from.
tmux_ send-keys -t view BSpace
expect ' Colours +section 0 of 3' 1

# Shift-Tab from there selects the last link that leads somewhere, the
# second; n and p move by section.
tmux_ send-keys -t view BTab Enter
expect ' Third page +section 2 of 3' 1
expect 'Bytes as glyphs: ☺♥♪►⌂░█' 2
tmux_ send-keys -t view p
expect ' Second page +section 1 of 3' 1
tmux_ send-keys -t view c
expect ' Contents +contents' 1
expect 'Area 2: sections 1 to 2' 
tmux_ send-keys -t view BSpace BSpace
expect ' Third page +section 2 of 3' 1

# A search finds a word on another page and marks it (black on yellow).
tmux_ send-keys -t view p p
expect ' Colours +section 0 of 3' 1
tmux_ send-keys -t view / z e b r a Enter
expect ' Second page +section 1 of 3' 1
expect "${esc}\\[30m${esc}\\[103mzebra" 2
expect 'Found in section 1, line 1' 24
tmux_ send-keys -t view / q u a g g a Enter
expect 'Not found: quagga' 24

# A resize redraws: the bottom line moves to the new last row and the top
# line spans the new width.
tmux_ resize-window -t view -x 50 -y 12
expect 'Tab link' 12
top=$(capture | sed -n 1p | sed "s/${esc}\[[0-9;]*m//g; s/ *$//")
if [ "${#top}" != 49 ] || ! grep -qE '^ Second page +section 1 of 3$' <<<"$top"; then
  echo "FAIL: after the resize to 50 columns the top line reads [$top]"
  exit 1
fi

# q ends the view and gives the terminal back.
tmux_ send-keys -t view q
expect 'view ended with status 0'
echo "terminal: the first page, a link and back, search and resize behave"
