#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite:
# first a regular build, then one with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

jobs=$(nproc)
run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DOSTREL_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" --parallel "$jobs"
  ctest --test-dir "$dir" --parallel "$jobs" --output-on-failure --timeout 300
}

echo "== build and test"
run_suite build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE=address,undefined -DOSTREL_BUILD_BENCHMARKS=OFF
