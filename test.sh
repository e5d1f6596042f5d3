#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite:
# first a regular build, then one with AddressSanitizer (leak checks included) and UndefinedBehaviorSanitizer,
# then the tests labelled "threads" in a ThreadSanitizer build.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

jobs=$(nproc)
# run_suite <build dir> [cmake options...] [-L <ctest label>] [--target <build target>]
run_suite() {
  local dir=$1
  shift
  local options=() ctest_options=() build_options=()
  while (($#)); do
    case "$1" in
      -L) ctest_options+=(-L "$2"); shift 2 ;;
      --target) build_options+=(--target "$2"); shift 2 ;;
      *) options+=("$1"); shift ;;
    esac
  done
  cmake -S . -B "$dir" -G Ninja -DOSTREL_WERROR=ON "${options[@]}" >/dev/null
  cmake --build "$dir" --parallel "$jobs" "${build_options[@]}"
  ctest --test-dir "$dir" --parallel "$jobs" --output-on-failure --timeout 300 "${ctest_options[@]}"
}

echo "== build and test"
run_suite build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE=address,undefined -DOSTREL_BUILD_BENCHMARKS=OFF

echo "== build and test the threaded tests with ThreadSanitizer"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp \
  run_suite build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_SANITIZE=thread -DOSTREL_BUILD_BENCHMARKS=OFF \
  -L threads --target ostrel_thread_tests
