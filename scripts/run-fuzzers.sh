#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while, every
# target even when an earlier one found something. Prints one line per
# target (runs, findings, artifact) and exits non-zero at the end when any
# target found something or could not run.
# Usage: scripts/run-fuzzers.sh [seconds per target, default 60] [target ...]
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

seconds=${1:-60}
shift || true

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DOSTREL_FUZZ=ON -DOSTREL_SANITIZE=address,undefined \
  -DOSTREL_BUILD_TESTS=OFF -DOSTREL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/fuzz --parallel "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(find build/fuzz/tests/fuzz -maxdepth 1 -type f -executable -name 'fuzz_*' -printf '%f\n' | sort)
fi

run_id=$(date +%Y%m%d-%H%M%S)
failed=0
for target in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$target
  # A folder per run, so that what it holds was found by this run.
  artifacts=build/fuzz/artifacts/$target/$run_id
  log=build/fuzz/logs/$target.log
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  # Inputs kept in the tree that once found something are read first.
  seeds=()
  if [ -d "tests/fuzz/seeds/$target" ]; then
    seeds=("tests/fuzz/seeds/$target")
  fi
  exit_code=0
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "build/fuzz/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$corpus" "${seeds[@]}" >"$log" 2>&1 || exit_code=$?

  runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -n 1)
  if [ -z "$runs" ]; then
    runs=$(sed -n 's/^#\([0-9][0-9]*\).*/\1/p' "$log" | tail -n 1)
  fi
  mapfile -t found < <(find "$artifacts" -type f | sort)
  if [ ${#found[@]} -eq 0 ]; then
    rmdir "$artifacts"
  fi

  findings="${#found[@]} findings"
  if [ ${#found[@]} -eq 1 ]; then
    findings="1 finding"
  fi
  line="$target: ${runs:-0} runs, $findings"
  if [ ${#found[@]} -gt 0 ]; then
    line+=", artifact ${found[*]}"
  fi
  if [ ${#found[@]} -gt 0 ] || [ "$exit_code" -ne 0 ]; then
    failed=$((failed + 1))
    if [ "$exit_code" -ne 0 ]; then
      line+=", exit code $exit_code"
    fi
    line+=", log $log"
  fi
  echo "$line"
done

if [ "$failed" -ne 0 ]; then
  echo "$failed of ${#targets[@]} targets found something"
  exit 1
fi
echo "all ${#targets[@]} targets clean"
