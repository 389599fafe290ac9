#!/usr/bin/env bash
# Writes a replay keys file of FRAMES frames (default 3000) of random play:
# the player's keys pressed and released at random (Tab only tapped: held, it
# makes speeds grow without end), the shell's function keys now and then
# (Kill most often, zoom among them), from a fixed SEED
# (default 1), so the same arguments always give the same file.
# Usage: scripts/random-keys.sh [FRAMES] [SEED] > file.keys
set -euo pipefail
awk -v frames="${1:-3000}" -v seed="${2:-1}" 'BEGIN {
    split("shift space a d s up left right down j l", keys, " ")
    split("f1 f2 f4 f6 f7 f9 f9 f9 f12 tab", shell, " ")
    state = seed
    for (frame = 1; frame <= frames; frame++) {
        # A linear congruential generator, the same in every awk.
        for (n = 0; n < 3; n++) {
            state = (state * 1103515245 + 12345) % 2147483648
            high = int(state / 65536) # the low bits of the generator repeat quickly
            r = high % 1000
            if (r < 110) {
                k = keys[1 + int(r / 10)]
                print frame, k, (held[k] ? "up" : "down")
                held[k] = !held[k]
            } else if (r < 114) {
                k = shell[1 + int(high / 1000) % 10]
                print frame, k, "down"
                print frame + 1, k, "up"
            }
        }
    }
}'
