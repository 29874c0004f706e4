#!/bin/sh
# The Emacs test of helpc-mode and helpc-lsp (emacs_test.el), in
# `emacs --batch' with Debian's eglot:
#   emacs_test.sh HELPC_LSP HELPC LISP_DIR STARTUP_FILE FIXTURE
# LISP_DIR holds helpc-mode.el, STARTUP_FILE is helpc's 50helpc.el, loaded
# as Debian's Emacs loads it from /etc/emacs/site-start.d. The server is
# found on PATH, on which HELPC_LSP's folder comes first. Exits with 77
# (skipped) and a notice when emacs or eglot is not installed.
set -eu
if ! command -v emacs >/dev/null 2>&1; then
  echo "notice: emacs not found (Debian package emacs-nox); the Emacs test of helpc-mode is skipped"
  exit 77
fi
if ! emacs --batch --eval '(kill-emacs (if (locate-library "eglot") 0 1))' >/dev/null 2>&1; then
  echo "notice: eglot not found (Debian package elpa-eglot); the Emacs test of helpc-mode is skipped"
  exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
# The test works in a folder of its own: names given relative to here are
# made absolute first.
absolute() { (cd "$(dirname "$1")" && printf '%s/%s\n' "$(pwd)" "$(basename "$1")"); }
helpc=$(absolute "$2") fixture=$(absolute "$5")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$fixture" "$work/source.txt"
# No configuration but the startup file: HOME is an empty folder.
HOME=$work PATH=$(dirname "$1"):$PATH HELPC=$helpc HELPC_WORK=$work HELPC_FIXTURE=$fixture \
  timeout 150 emacs --batch -L "$3" -l "$4" -l "$here/emacs_test.el" </dev/null
