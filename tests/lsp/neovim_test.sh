#!/bin/sh
# Runs the Neovim test of helpc-lsp: neovim_test.sh HELPC_LSP EDITORS_DIR FIXTURE MANUAL.
# Exits with 77 (skipped) and a notice when nvim is not installed.
set -eu
if ! command -v nvim >/dev/null 2>&1; then
  echo "notice: nvim not found (Debian package neovim); the Neovim test of helpc-lsp is skipped"
  exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$3" "$work/source.txt"
HELPC_LSP=$1 HELPC_FIXTURE=$work/source.txt HELPC_MANUAL=$4 XDG_STATE_HOME=$work XDG_DATA_HOME=$work XDG_CONFIG_HOME=$work \
  timeout 120 nvim --headless --clean --cmd "set rtp^=$2/vim" -c "luafile $here/neovim_test.lua"
