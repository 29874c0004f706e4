#!/bin/sh
# helpc-lsp check read by Emacs's compilation mode (M-x compile), headless:
# check_compilation_test.sh HELPC_LSP. An undefined target is an error at
# its link's column with a note at the heading meant; a duplicate name an
# error at the name with a note at the first heading. Exits with 77
# (skipped) and a notice when emacs is not installed.
set -eu
if ! command -v emacs >/dev/null 2>&1; then
  echo "notice: emacs not found (Debian package emacs-nox); the compilation-mode test of helpc-lsp check is skipped"
  exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '\\area 1\r\n\\section Printing\r\nsee \\<Printng> here\r\n\\section printing\r\n' >"$work/typo.txt"
got=$(HELPC_LSP=$1 HELPC_SOURCE=$work/typo.txt timeout 60 emacs -Q --batch -l "$here/check_compilation.el" 2>/dev/null)
want="3:5:2 2:10:0 4:10:2 2:10:0"
if [ "$got" != "$want" ]; then
  echo "FAIL: compilation mode reads '$got', not '$want'"
  exit 1
fi
echo "ok: compilation mode jumps to the link, the name meant, the duplicate and the first heading"
