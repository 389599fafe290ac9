#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for
# SECONDS (default 60) with -rss_limit_mb=1024, seeded from the generated data
# set. Fails on any finding: crash, sanitizer report, leak, timeout (10 s per
# input) or more than 1 GiB. Findings are written to build-fuzz/fuzz-findings;
# the corpus grows in build-fuzz/fuzz-corpus from run to run.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (targets: image sound zip index)
# Longer runs: scripts/fuzz.sh 3600 zip, or run build-fuzz/fuzz/fuzz_zip
# yourself with libFuzzer's options (-jobs=N, -max_total_time=...).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(image sound zip index)

if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DVREM_FUZZ=ON -DVREM_TESTS=OFF \
        -DVREM_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j2 --target vrem_fuzz_seeds vrem_data \
    $(printf 'fuzz_%s ' "${targets[@]}") >/dev/null
rm -rf "$build/fuzz-seeds"
"$build/fuzz/vrem_fuzz_seeds" "$build/data" "$build/fuzz-seeds"
mkdir -p "$build/fuzz-findings"

export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
for target in "${targets[@]}"; do
    corpus="$build/fuzz-corpus/$target"
    log="$build/fuzz-$target.log"
    mkdir -p "$corpus"
    status=0
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=10 \
        -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/fuzz-findings/$target-" \
        "$corpus" "$build/fuzz-seeds/$target" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    cov=$( (grep -Eo 'DONE +cov: [0-9]+ ft: [0-9]+' "$log" || true) | sed 's/.*cov: //; s/ ft: / edges, /')
    echo "fuzz_$target: ${runs:-0} runs in ${seconds} s, coverage ${cov:-unknown} features"
    if [ "$status" -ne 0 ]; then
        echo "fuzz_$target found a fault (exit $status); the input is in $build/fuzz-findings:"
        grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -20
        exit 1
    fi
done
