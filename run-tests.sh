#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Exits non-zero when a
# build step or a test fails.
set -euo pipefail
cd "$(dirname "$0")"

./setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build

status=0
# Unit, integration, layer and site tests: no retry, a failure is a failure.
ctest --test-dir build --output-on-failure -j2 --label-exclude gui || status=1
# GUI tests wait for a real desktop; one that misses a deadline on a loaded machine is run
# once more, and a real fault fails both runs.
ctest --test-dir build --output-on-failure -j2 --label-regex gui --repeat until-pass:2 || status=1
exit "$status"
