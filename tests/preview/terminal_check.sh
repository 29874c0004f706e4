#!/usr/bin/env bash
# hlptool view on a terminal, tested as a person uses it: the real program
# runs in a tmux pane, keys (and the mouse's reports) are sent to it, and the
# pane is read back with its colour escapes. On the fixture at 80x24: the
# first page with its colours, a link followed by key and by click, history,
# sections, the contents, search with its marks, a DUMMY link as plain
# text, the help screen, a resize; without colours, the attributes that
# stand for them. On the example manual at 120x40: the
# position, scrolling by key and wheel, a section by number and by name,
# search forwards and back; Space on at a page's end, the start of a name
# after :; at 50 and 40 columns: the key bar, lines wrapped between words
# and their mark, cut lines and theirs, the help screen. q leaves the
# terminal as it was.
#   terminal_check.sh HLPTOOL FIXTURE.hlp MANUAL.hlp
# Exits 77 (skipped) when tmux is not installed.
set -euo pipefail
hlptool=$1
file=$2
manual=$3

if ! command -v tmux >/dev/null; then
  echo "notice: tmux is not installed (Debian's tmux); the terminal check is skipped"
  exit 77
fi

# A server of its own for each start, so that none meets one going away.
runs=0
socket="hlptool-view-$$-$runs"
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
# Ends the server and takes its socket away with it.
cleanup() {
  local path
  path=$(tmux_ display-message -p '#{socket_path}' 2>/dev/null) || true
  tmux_ kill-server 2>/dev/null || true
  [ -z "$path" ] || rm -f "$path"
}
trap cleanup EXIT

# The pane, with escapes (-e), one line per row.
capture() { tmux_ capture-pane -p -e -t view; }
# The pane as text alone.
plain() { tmux_ capture-pane -p -t view; }

# Waits until the pane shows what `grep -E` finds for $1 (in row $2 when
# given, counted from 1), or fails showing the pane. `see` looks at the
# text alone, `expect` at the text with its escapes.
expect() { wait_for capture "$@"; }
see() { wait_for plain "$@"; }
wait_for() {
  local how=$1 pattern=$2 row=${3:-} what
  for _ in $(seq 100); do
    if [ -n "$row" ]; then what=$($how | sed -n "${row}p"); else what=$($how); fi
    if grep -qE -- "$pattern" <<<"$what"; then return 0; fi
    sleep 0.05
  done
  echo "FAIL: the pane never showed /$pattern/${row:+ in row $row}; it shows:"
  capture | cat -v
  exit 1
}

# Fails when row $2 shows what `grep -E` finds for $1 (once the pane has
# settled: call it after an expect).
refuse() {
  if capture | sed -n "${2}p" | grep -qE -- "$1"; then
    echo "FAIL: row $2 shows /$1/:"
    capture | cat -v
    exit 1
  fi
}

# keys KEY...: sends keys as tmux names them.
keys() { tmux_ send-keys -t view "$@"; }
# The mouse as an xterm reports it (X10 form): BUTTON (0 the left press, 3
# a release, 64 and 65 the wheel up and down) at COLUMN and ROW, from 1.
mouse() { tmux_ send-keys -t view -H 1b 5b 4d "$(printf %x $((32 + $1)))" "$(printf %x $((32 + $2)))" \
                                              "$(printf %x $((32 + $3)))"; }

# start WIDTH HEIGHT FILE [SECTION]: the view in a new pane, with the
# environment's settings in $view_env.
view_env=
start() {
  cleanup
  runs=$((runs + 1))
  socket="hlptool-view-$$-$runs"
  local width=$1 height=$2
  shift 2
  local args
  printf -v args " '%s'" "$@"
  tmux_ new-session -d -s view -x "$width" -y "$height" \
    "env $view_env TERM=tmux-256color LANG=C.UTF-8 '$hlptool' view$args; echo \"view ended with status \$?\"; sleep 30"
}

esc=$'\e'
start 80 24 "$file"

# The first page: its title in the top line, its first row yellow on blue
# (palette 14 on 1), the second row with a red background (4), the bottom
# line listing the keys and the position.
expect ' Colours +section 0 of 3' 1
expect "${esc}\\[44m" 2
expect "${esc}\\[41m" 3
expect "${esc}\\[43m" 4
expect 'Tab link .* / search .* \? help +q quit +lines 1-7 of 7  100% *$' 24
# The two kinds of link in their styles: \<...> black on cyan, \[...] black on green.
expect "${esc}\\[30m${esc}\\[46mSecond page" 5
expect "${esc}\\[30m${esc}\\[42mThird page" 6

# Tab selects the first link (black on bright white); Enter follows it.
keys Tab
expect "${esc}\\[30m${esc}\\[107mSecond page" 5
keys Enter
expect ' Second page +section 1 of 3' 1
expect 'The second page holds the word zebra' 2
# The DUMMY link reads as the text around it; the live one keeps its colours.
expect "${esc}\\[30m${esc}\\[46mBack to the colours" 3
expect " or dummy *$" 3
refuse "${esc}\\[[0-9;]*m *dummy" 3

# Backspace goes back to the page the link was followed from.
keys BSpace
expect ' Colours +section 0 of 3' 1

# Shift-Tab from there selects the last link that leads somewhere, the
# second; [ and ] move by section.
keys BTab Enter
expect ' Third page +section 2 of 3' 1
expect 'Bytes as glyphs: ☺♥♪►⌂░█' 2
keys [
expect ' Second page +section 1 of 3' 1
keys c
expect ' Contents +contents' 1
expect 'Area 2: sections 1 to 2'
keys BSpace BSpace
expect ' Third page +section 2 of 3' 1

# A click on a link follows it: "Second page" in row 5, on the first page.
keys [ [
expect ' Colours +section 0 of 3' 1
mouse 0 4 5
mouse 3 4 5
expect ' Second page +section 1 of 3' 1
keys BSpace
expect ' Colours +section 0 of 3' 1

# A search finds a word on another page and marks it (black on yellow).
keys / z e b r a
see '^/zebra +Enter: go  Esc: cancel' 24
keys Enter
expect ' Second page +section 1 of 3' 1
expect "${esc}\\[30m${esc}\\[103mzebra" 2
expect 'Found in section 1, line 1' 24
keys / q u a g g a Enter
expect 'Not found: quagga' 24
# Esc leaves a prompt, and the key bar comes back.
keys / x Escape
expect 'Tab link .* q quit' 24

# The help screen: every key of the table, what it does, and q back.
keys ?
expect ' Keys +help' 1
see '^  Tab, Shift-Tab +choose the next, the previous link that leads somewhere' 4
see '^  \], \[ +the next, the previous section' 
see '^  n, N +the next, the previous match of the last search'
expect ' lines 1-22 of [0-9]+ ' 24
keys G
see '^  \?, h, F1 +this help screen'
see '^  q +quit \(on the help screen: go back\)'
keys q
expect ' Second page +section 1 of 3' 1

# A resize redraws: the bottom line moves to the new last row and the top
# line spans the new width.
tmux_ resize-window -t view -x 50 -y 12
expect '\? help +q quit' 12
top=$(capture | sed -n 1p | sed "s/${esc}\[[0-9;]*m//g; s/ *$//")
if [ "${#top}" != 49 ] || ! grep -qE '^ Second page +section 1 of 3$' <<<"$top"; then
  echo "FAIL: after the resize to 50 columns the top line reads [$top]"
  exit 1
fi

# q ends the view and gives the terminal back.
keys q
expect 'view ended with status 0'

# Without colours the distinctions that matter are attributes: a link
# underlined (but not a DUMMY link), a match and the bars in reverse.
view_env=NO_COLOR=1 start 80 24 "$file" 'second page'
expect ' Second page +section 1 of 3' 1
expect "${esc}\\[4mBack to the colours${esc}\\[0m(${esc}\\[[0-9;]*m)* or dummy *\$" 3
keys / z e b Enter
expect "holds the word ${esc}\\[7mzeb${esc}\\[0m" 2
expect "^${esc}\\[7m Found in section 1, line 1\\. +lines 1-2 of 2  100%" 24
keys q
expect 'view ended with status 0'

# The manual at 120x40: 38 rows of a page, the position at the right.
start 120 40 "$manual"
expect ' Contents +section 0 of [0-9]+' 1
expect ' Tab link  Enter follow  Bksp back  \]/\[ section  / search  n/N match  \? help  q quit' 40
expect ' lines 1-38 of [0-9]+  [0-9]+% *$' 40
total=$(plain | sed -n 40p | sed -E 's/.* of ([0-9]+)  .*/\1/')
expect " lines 1-38 of $total  $((38 * 100 / total))% *\$" 40
keys Space
expect " lines $((total - 37))-$total of $total  100% *\$" 40
keys g
expect " lines 1-38 of $total " 40
keys j j
expect " lines 3-40 of $total " 40
mouse 65 10 10
expect " lines 6-43 of $total " 40
mouse 64 10 10
expect " lines 3-40 of $total " 40
keys G
expect " lines $((total - 37))-$total of $total  100% *\$" 40
keys k
expect " lines $((total - 38))-$((total - 1)) of $total " 40
# Space at the end of the page goes on to the next section, as in info.
keys G Space
expect ' section 1 of [0-9]+' 1
keys BSpace
expect ' Contents +section 0 of [0-9]+' 1

# A section by its number before g, and by its name after :.
keys 1 2
expect '12g: go to section 12 \(Esc cancels\)' 40
keys g
expect ' section 12 of [0-9]+' 1
keys : h l p t o o l Space v i e w
see '^:hlptool view +Enter: go  Esc: cancel' 40
keys Enter
expect ' hlptool view +section [0-9]+ of' 1
keys : n o Space s u c h Enter
expect 'No section is named no such' 40
# The start of one section's name is enough.
keys : h l p t o o l Space d e c Enter
expect ' hlptool decompile +section [0-9]+ of' 1

# Search forwards and back, every match on the page marked.
keys / c a r e t Enter
expect "${esc}\\[30m${esc}\\[103mcaret" 
expect 'Found in section [0-9]+, line [0-9]+\.' 40
first=$(plain | sed -n 40p)
keys n
expect 'Found in section' 40
keys N
see "^${first% *}" 40

# At 50 columns the key bar keeps links, search, help and quit and the
# position in brief; lines longer than the screen wrap between words, each
# row that goes on ending in the mark.
keys : h l p t o o l Space v i e w Enter
expect ' hlptool view +section [0-9]+ of' 1
tmux_ resize-window -t view -x 50 -y 24
see '^ Tab link  / search  \? help  q quit +[0-9]+-[0-9]+/[0-9]+ [0-9]+% *$' 24
# A row ends between words: "(Previews)" goes on the next row whole.
expect "sees it +${esc}\\[30m${esc}\\[47m↵\$"
see '^\(Previews\)\. SECTION is a name, *$'
# S cuts them, with the mark where a line goes on to the right; Right and
# Left scroll sideways, a mark on the left.
keys S
expect 'Long lines are cut: Left, Right scroll\.' 24
expect "sees it \\(${esc}\\[30m${esc}\\[46mPrevi${esc}\\[47m>\$"
keys Right
expect "${esc}\\[30m${esc}\\[47m<(${esc}\\[[0-9;]*m)*age of FILE"
keys Left S
expect 'Long lines are wrapped' 24

# At 40 columns: help and quit stay; the help screen puts each key's words
# under it.
tmux_ resize-window -t view -x 40 -y 24
see '^ / search  \? help  q quit +[0-9]+-[0-9]+/[0-9]+ [0-9]+% *$' 24
keys F1
expect ' Keys +help' 1
see '^  Tab, Shift-Tab *$'
see '^    choose the next, the previous link *$'
keys Escape
expect ' hlptool view +section' 1
keys h
expect ' Keys +help' 1
keys BSpace
expect ' hlptool view +section' 1

keys q
expect 'view ended with status 0'
echo "terminal: keys, mouse, search, the help screen, position, wrapping and narrow screens behave"
