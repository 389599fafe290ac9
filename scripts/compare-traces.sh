#!/usr/bin/env bash
# The single-precision rules hold across compilers and systems: another
# system's replay tool must write the Linux one's trace bit for bit, on the
# scripted demo and on a few thousand frames of random play with Kills, over
# the same data. Builds the Linux tool when needed (VREM_LINUX_BUILD, default
# build/).
# Usage: scripts/compare-traces.sh NAME DATA_PREFIX REPLAY_COMMAND...
#   NAME          the system, for the messages and the trace files
#   DATA_PREFIX   what the other tool needs before a Linux path ("Z:" under wine)
# e.g. compare-traces.sh windows Z: bash scripts/wine-run build-win/tools/replay/vrem_replay.exe
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
name=$1 prefix=$2
shift 2
command=("$@")
say() { echo "$name: $*" >&2; }

linux=${VREM_LINUX_BUILD:-$root/build}
[ -f "$linux/CMakeCache.txt" ] || cmake -S . -B "$linux" >/dev/null
cmake --build "$linux" -j "${VREM_JOBS:-$(nproc)}" --target vrem_replay vrem_data >/dev/null
traces=$(mktemp -d "${TMPDIR:-/tmp}/vrem-traces.XXXXXX")
trap 'rm -rf "$traces"' EXIT
bash scripts/random-keys.sh 3000 1 >"$traces/random.keys"
for run in "demo 360 $root/tools/replay/demo.keys" "random 3000 $traces/random.keys"; do
  set -- $run
  args=(--frames "$2" --seed 1 --keys "$3")
  "$linux/tools/replay/vrem_replay" "${args[@]}" --trace "$traces/$1-linux.jsonl" \
    "ld:$linux/data/base" "ld:$linux/data/kl" >/dev/null
  trace="$traces/$1-$name.jsonl"
  "${command[@]}" "${args[@]}" --trace "$trace" \
    "ld:$prefix$linux/data/base" "ld:$prefix$linux/data/kl" >/dev/null
  if ! cmp -s "$traces/$1-linux.jsonl" "$trace"; then
    say "the $1 traces differ, first at:"
    diff "$traces/$1-linux.jsonl" "$trace" | head -n 4 >&2
    exit 1
  fi
  say "$1: $2 frames, traces identical ($(wc -c <"$traces/$1-linux.jsonl") bytes)"
done
