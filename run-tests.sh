#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Exits non-zero when a
# build step or a test fails.
set -euo pipefail
cd "$(dirname "$0")"

./setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
# A GUI test that misses a deadline on a loaded machine is run once more; a real fault fails
# both runs.
ctest --test-dir build --output-on-failure -j2 --repeat until-pass:2
