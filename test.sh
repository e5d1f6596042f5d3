#!/usr/bin/env bash
# Installs what is missing, checks the formatting of every C++ file, builds
# everything and runs the whole test suite: first a regular build, then one
# with AddressSanitizer (leak checks included) and UndefinedBehaviorSanitizer,
# then the tests labelled "threads" in a ThreadSanitizer build.
# ./test.sh --quick stops after the regular build and its tests.
set -euo pipefail
cd "$(dirname "$0")"

quick=0
case "${1:-}" in
  "") ;;
  --quick) quick=1 ;;
  *) echo "Usage: $0 [--quick]" >&2; exit 2 ;;
esac

./scripts/install-deps.sh

echo "== check the C++ formatting"
unformatted=$(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h' \
  | xargs -0 -r clang-format-14 --dry-run 2>&1 \
  | sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: .*\[-Wclang-format-violations\]$/\1/p' | sort -u)
if [ -n "$unformatted" ]; then
  echo "Not formatted as .clang-format asks (run clang-format-14 -i on them):" >&2
  echo "$unformatted" >&2
  exit 1
fi

jobs=$(nproc)

source scripts/compiler-cache.sh

# run_suite <build dir> [cmake options...] [-L <ctest label>] [--target <build target>]
#           [--test-jobs <cases at once>] [--rerun-failed-with <VARIABLE=value>]...
# The cases that fail run once more, one at a time, with the variables given
# by --rerun-failed-with; the stage fails all the same.
run_suite() {
  local dir=$1
  shift
  local options=() ctest_options=() build_options=() rerun_environment=() test_jobs=$jobs
  while (($#)); do
    case "$1" in
      -L) ctest_options+=(-L "$2"); shift 2 ;;
      --test-jobs) test_jobs=$2; shift 2 ;;
      --target) build_options+=(--target "$2"); shift 2 ;;
      --rerun-failed-with) rerun_environment+=("$2"); shift 2 ;;
      *) options+=("$1"); shift ;;
    esac
  done
  cmake -S . -B "$dir" -G Ninja -DOSTREL_WERROR=ON "${compiler_cache[@]}" "${options[@]}" >/dev/null
  env "${compiler_environment[@]}" cmake --build "$dir" --parallel "$jobs" "${build_options[@]}"
  # ctest starts the slowest cases first when it has their times from an
  # earlier run; a build without its own takes those of the first stage.
  local costs=Testing/Temporary/CTestCostData.txt
  if [ ! -f "$dir/$costs" ] && [ -f "build/test/$costs" ]; then
    mkdir -p "$dir/Testing/Temporary"
    cp "build/test/$costs" "$dir/$costs"
  fi
  local run_tests=(ctest --test-dir "$dir" --output-on-failure --timeout 300 "${ctest_options[@]}")
  if ! "${run_tests[@]}" --parallel "$test_jobs"; then
    if ((${#rerun_environment[@]})); then
      echo "== the failed cases once more, with ${rerun_environment[*]}"
      env "${rerun_environment[@]}" "${run_tests[@]}" --rerun-failed || true
    fi
    return 1
  fi
}

# Each build carries file and line of every frame (-g1), all that the
# sanitizers' reports and a backtrace need, not the full debug information.
# A quarter of the cores idle while cases of the optimised build wait on
# timers, sockets and children: half as many cases again as cores keep them
# busy. Each case still has more of a core than it has under the sanitizers,
# which run one case a core.
echo "== build and test"
run_suite build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  --test-jobs $((jobs * 3 / 2))

if ((quick)); then
  exit 0
fi

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
# The first symbolized stack of a process reads the debug information of
# every library it loaded: a third of a second for each case whose leaks
# inside Qt the suppressions pass over (they name libraries, which needs no
# symbols). The cases run without symbols; those that fail run again with
# them, so that their reports name functions, files and lines.
asan_options=abort_on_error=1
ASAN_OPTIONS=$asan_options:symbolize=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DOSTREL_SANITIZE=address,undefined \
  -DOSTREL_BUILD_BENCHMARKS=OFF --rerun-failed-with "ASAN_OPTIONS=$asan_options"

echo "== build and test the threaded tests with ThreadSanitizer"
# Qt and glib are not instrumented: the memory calls they make themselves
# (Qt's network thread frees what the user-interface thread made for it,
# glib wakes its loop through a descriptor) are left out; every access of
# the program's own code is still watched.
# -O1, as ThreadSanitizer recommends, compiles faster than -O2.
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$PWD/tests/tsan.supp \
  run_suite build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DOSTREL_SANITIZE=thread -DOSTREL_BUILD_BENCHMARKS=OFF \
  -L threads --target ostrel_thread_tests
