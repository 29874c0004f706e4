#!/bin/sh
# The main job from a fresh clone: installs what helpc needs (g++, cmake,
# make), builds helpc alone in build/, and compiles the example manual into
# build/manual.hlp.
#
#   tools/setup/helpc.sh
set -eu
cd "$(dirname "$0")/../.."
. tools/setup/packages.sh
need_packages g++ cmake make
cmake -S . -B build
cmake --build build -j4 --target helpc
./build/helpc examples/manual.txt build/manual.hlp
echo "setup: build/helpc compiled examples/manual.txt into build/manual.hlp"
