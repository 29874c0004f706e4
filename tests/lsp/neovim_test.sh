#!/bin/sh
# Runs the Neovim test of helpc-lsp: neovim_test.sh HELPC_LSP EDITORS_DIR FIXTURE MANUAL.
# Neovim has no user configuration; editors/vim and editors/nvim of
# EDITORS_DIR are put first on its runtimepath (EDITORS_DIR "installed": the
# files installed in Neovim's site folder are tried as they are), and the
# plugin starts the server from PATH, on which HELPC_LSP's folder comes first.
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
runtime="set rtp^=$2/vim,$2/nvim"
[ "$2" = installed ] && runtime="set rtp?"
PATH=$(dirname "$1"):$PATH HELPC_FIXTURE=$work/source.txt HELPC_MANUAL=$4 \
  XDG_STATE_HOME=$work XDG_DATA_HOME=$work XDG_CONFIG_HOME=$work \
  timeout 120 nvim --headless --clean --cmd "$runtime" -c "luafile $here/neovim_test.lua"
