#!/usr/bin/env bash
# Compiles the preview fixture and the example manual, and writes the web
# site of each, for the preview checks.
#   make_sites.sh HELPC HLPTOOL SOURCE_DIR OUT_DIR
set -euo pipefail
helpc=$1 hlptool=$2 source=$3 out=$4
mkdir -p "$out"
"$helpc" "$source/tests/preview/fixture.txt" "$out/fixture.hlp"
"$helpc" "$source/examples/manual.txt" "$out/manual.hlp"
for name in fixture manual; do
  rm -rf "$out/$name-site"
  "$hlptool" check "$out/$name.hlp"
  "$hlptool" html "$out/$name.hlp" "$out/$name-site"
done
