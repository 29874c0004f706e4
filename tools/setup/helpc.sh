#!/bin/sh
# The main job from a fresh clone: installs what helpc needs (g++, cmake,
# make), builds helpc and hlptool (which shows what a help file holds) in
# build/, and compiles the example manual into build/manual.hlp. The rest of
# what configure's summary lists is built by `cmake --build build`.
#
#   tools/setup/helpc.sh
set -eu
cd "$(dirname "$0")/../.."
. tools/setup/packages.sh
need_packages g++ cmake make
cmake -S . -B build
cmake --build build -j4 --target helpc hlptool
./build/helpc examples/manual.txt build/manual.hlp
echo "setup: built build/helpc and build/hlptool alone (cmake --build build builds the rest of the summary);"
echo "setup: build/helpc compiled examples/manual.txt into build/manual.hlp"
