#!/usr/bin/env bash
# The Windows build, checked on this machine: cross-compiles helpc, hlptool
# and helpc-lsp with mingw-w64 (the preset "windows"), packs the ZIP of the
# Windows build (build-win/helpc-<version>-win64.zip), then runs under wine,
# on the programs unpacked from the ZIP, every end-to-end case (those of
# tests/e2e/cases, each that completes with the round trip through
# hlptool.exe decompile; tests/e2e/posix needs a POSIX system) and the cases
# of file names outside the ANSI code page (names.case), and
# compiles the example manual with both builds, which must give the same
# bytes; and builds the C test of libhelpc against the ZIP's header and
# import library, and runs it under wine against the ZIP's helpc.dll, which
# exports the helpc_* functions alone. Needs the native build in build/ (for the case runner) and the
# Debian packages g++-mingw-w64-x86-64-posix and wine64.
#   tests/windows/run.sh [NATIVE_BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
native=${1:-build}
win=build-win
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64)

cmake --preset windows -DHELPC_WERROR=ON >/dev/null
cmake --build "$win" -j"${HELPC_JOBS:-$(nproc)}" --target helpc hlptool helpc-lsp libhelpc libhelpc_static
rm -f "$win"/helpc-*-win64.zip
(cd "$win" && cpack -G ZIP >/dev/null)
zip=$(echo "$win"/helpc-*-win64.zip)
rm -rf "$win/unpacked" && mkdir "$win/unpacked"
(cd "$win/unpacked" && cmake -E tar xf "../$(basename "$zip")")
bin=$(echo "$PWD/$win"/unpacked/helpc-*-win64/bin)
echo "windows: $zip, $(wc -c <"$zip") bytes"

# A UTF-8 locale, so that wine hands names to Windows as the characters they
# spell (its ANSI code page is then 1252).
export WINEDEBUG=-all WINEPREFIX="$PWD/$win/wineprefix" LC_ALL=C.UTF-8
launcher="$PWD/$win/helpc-wine"
printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$wine" "$bin/helpc.exe" >"$launcher"
tool_launcher="$PWD/$win/hlptool-wine"
printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$wine" "$bin/hlptool.exe" >"$tool_launcher"
chmod +x "$launcher" "$tool_launcher"
"$wine" "$bin/hlptool.exe" --version >/dev/null  # makes the wine prefix once

# With hlptool.exe, each case that completes also makes the round trip.
"$native/tests/e2e/helpc_e2e" --helpc "$launcher" --hlptool "$tool_launcher" tests/e2e/cases/*.case tests/windows/names.case

"$native/helpc" examples/manual.txt "$win/manual-native.hlp"
"$launcher" examples/manual.txt "$win/manual-windows.hlp"
cmp "$win/manual-native.hlp" "$win/manual-windows.hlp"
"$wine" "$bin/hlptool.exe" check "$win/manual-windows.hlp"
# helpc-lsp.exe from the ZIP: the manual checks clean, a source with an
# error is reported as FILE:LINE:COL, with status 1.
[ -z "$("$wine" "$bin/helpc-lsp.exe" check examples/manual.txt)" ]
printf '\\area 1\r\n\\section A\r\nx \\(16)\r\n' >"$win/lsp-error.txt"
status=0
found=$("$wine" "$bin/helpc-lsp.exe" check "$win/lsp-error.txt") || status=$?
[ "$status" = 1 ] && [ "$found" = "$win/lsp-error.txt:3:7: error: Foreground palette number > 15 [foreground-palette-number-too-large]" ] ||
  { echo "windows: helpc-lsp.exe check gave status $status: $found"; exit 1; }

# libhelpc from the ZIP: the C test linked with the import library, run
# beside helpc.dll; the DLL's exports are the pinned list.
root=$(dirname "$bin")
for f in include/helpc/helpc.h lib/libhelpc.dll.a lib/libhelpc.a bin/helpc.dll; do
  [ -f "$root/$f" ] || { echo "windows: the ZIP lacks $f"; exit 1; }
done
x86_64-w64-mingw32-gcc-posix -std=c99 -Wall -Wextra -Werror -I"$root/include" src/read/helpc_c_test.c \
  -L"$root/lib" -lhelpc -o "$bin/helpc_c_test.exe"
x86_64-w64-mingw32-objdump -p "$bin/helpc_c_test.exe" | grep -q "DLL Name: helpc.dll" ||
  { echo "windows: the C test is not linked against helpc.dll"; exit 1; }
"$wine" "$bin/helpc_c_test.exe" "$PWD/$win/helpc_c_test.hlp"
rm "$bin/helpc_c_test.exe"
exports=$(x86_64-w64-mingw32-objdump -p "$bin/helpc.dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/{/Table/d;s/^.*\] //p;}' | sort)
[ "$exports" = "$(sort src/read/libhelpc.symbols)" ] ||
  { echo "windows: helpc.dll exports another list than src/read/libhelpc.symbols:"; echo "$exports"; exit 1; }
echo "windows: the end-to-end cases and the names outside the code page pass, the manual compiles to the same bytes, helpc-lsp.exe checks, and the C test passes against helpc.dll"
