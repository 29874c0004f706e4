#!/usr/bin/env bash
# The Windows build, checked on this machine: cross-compiles helpc and
# hlptool with mingw-w64, then runs every end-to-end case on helpc.exe under
# wine (with the round trip through hlptool.exe decompile), and compiles the
# example manual with both builds, which must give the same bytes. Needs the
# native build in build/ (for the case runner) and the Debian packages
# g++-mingw-w64-x86-64-posix and wine64.
#   tests/windows/run.sh [NATIVE_BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
native=${1:-build}
win=build-win
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64)

cmake -S . -B "$win" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DHELPC_TESTS=OFF -DHELPC_WERROR=ON >/dev/null
cmake --build "$win" -j"$(nproc)" --target helpc hlptool

export WINEDEBUG=-all WINEPREFIX="$PWD/$win/wineprefix"
launcher="$PWD/$win/helpc-wine"
printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$wine" "$PWD/$win/helpc.exe" >"$launcher"
tool_launcher="$PWD/$win/hlptool-wine"
printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$wine" "$PWD/$win/hlptool.exe" >"$tool_launcher"
chmod +x "$launcher" "$tool_launcher"
"$wine" "$win/hlptool.exe" --version >/dev/null  # makes the wine prefix once

# With hlptool.exe, each case that completes also makes the round trip.
"$native/tests/e2e/helpc_e2e" --helpc "$launcher" --hlptool "$tool_launcher" tests/e2e/cases/*.case

"$native/helpc" examples/manual.txt "$win/manual-native.hlp"
"$launcher" examples/manual.txt "$win/manual-windows.hlp"
cmp "$win/manual-native.hlp" "$win/manual-windows.hlp"
"$wine" "$win/hlptool.exe" check "$win/manual-windows.hlp"
echo "windows: the end-to-end cases pass and the manual compiles to the same bytes"
