#!/usr/bin/env bash
# examples/viewer on a terminal, as a person uses it: the program runs in a
# tmux pane, keys are typed into it, and the pane (with its scrolled-off
# rows and colour escapes) is read back. On the example manual: the contents
# page with its title in bold and its colours, its links listed by number;
# typing a link's number shows the page it leads to; an empty line quits.
#   viewer_terminal.sh VIEWER MANUAL.hlp
# Exits 77 (skipped) when tmux is not installed.
set -euo pipefail
viewer=$1
manual=$2

if ! command -v tmux >/dev/null; then
  echo "notice: tmux is not installed (Debian's tmux); the viewer's terminal check is skipped"
  exit 77
fi

socket="helpc-viewer-$$"
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  local path
  path=$(tmux_ display-message -p '#{socket_path}' 2>/dev/null) || true
  tmux_ kill-server 2>/dev/null || true
  [ -z "$path" ] || rm -f "$path"
}
trap cleanup EXIT

# The whole pane, its history included, with escapes (-e) or as text alone.
capture() { tmux_ capture-pane -p -e -S - -t view; }
plain() { tmux_ capture-pane -p -S - -t view; }
# Waits until the pane shows what `grep -E` finds for $2 (looked at by $1),
# or fails showing the pane.
wait_for() {
  local how=$1 pattern=$2
  for _ in $(seq 100); do
    if $how | grep -qE -- "$pattern"; then return 0; fi
    sleep 0.05
  done
  echo "FAIL: the pane never showed /$pattern/; it shows:"
  capture | cat -v
  exit 1
}
# The number of prompts that the pane shows.
prompts() { plain | grep -c '^link>' || true; }

esc=$'\e'
tmux_ new-session -d -s view -x 100 -y 30 "'$viewer' '$manual'; echo \"viewer ended: \$?\"; sleep 30"
wait_for plain '^link>'
# The title in bold, then the first line in its colours (yellow 14 on blue
# 1 of the palette: ANSI bright yellow on blue), each cell as stored.
wait_for capture "^${esc}\\[1mContents"
wait_for capture "${esc}\\[93m${esc}\\[44m helpc: the user manual"
first=$(plain | sed -n 's/^  \[1\] //p' | head -n 1)
[ -n "$first" ] || { echo "FAIL: the contents page lists no link [1]"; plain; exit 1; }
echo "ok: the contents page in its colours, its links listed by number"

# Link 1 is followed: its page comes after the first prompt, its title in
# bold, and a prompt for it.
tmux_ send-keys -t view 1 Enter
for _ in $(seq 100); do [ "$(prompts)" -ge 2 ] && break; sleep 0.05; done
[ "$(prompts)" -ge 2 ] || { echo "FAIL: no page after link 1"; plain; exit 1; }
shown=$(capture | sed -n "/^link> 1/,\$p" | sed -n 2p)
case $shown in
  *"${esc}[1m$first"*) echo "ok: link 1 shows its page, $first" ;;
  *) echo "FAIL: link 1 ($first) shows another page:"; echo "$shown" | cat -v; exit 1 ;;
esac

# An empty line quits, with status 0.
tmux_ send-keys -t view Enter
wait_for plain '^viewer ended: 0$'
echo "ok: an empty line quits"
