#!/usr/bin/env bash
# Installs what scripts/package.sh wrote into a bare Debian 12 root, as a
# player's machine has it, and plays it there (as root: debootstrap, chroot
# and bind mounts):
#   - apt-get install ./vrem_<version>_amd64.deb, so every missing dependency
#     shows; the game without parameters says "No parameters parsed." and
#     ends with 0; `vrem` under Xvfb shows the launcher's question, No starts
#     vrem_gl on the installed data and its window shows the world;
#   - apt-get purge leaves no file of the package behind;
#   - the archive, unpacked into a folder with a space in its name, played
#     the same way.
# The bare root is made once per day with debootstrap from Debian's archive
# and kept as a tarball in /var/cache/vrem-bare.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
say() { echo "package-test: $*" >&2; }
fail() { say "FAILED: $*"; exit 1; }

version=$(sed -n 's/^project(vrem VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=$root/dist/vrem_${version}_amd64.deb
archive=$root/dist/vrem-$version-linux-x86_64.tar.gz
[ -f "$deb" ] && [ -f "$archive" ] || fail "run scripts/package.sh first"
bash scripts/deps.sh debootstrap python3 >/dev/null

cache=/var/cache/vrem-bare/bookworm-$(date +%Y%m%d).tar
work=$(mktemp -d "${TMPDIR:-/tmp}/vrem-bare.XXXXXX")
bare=$work/root
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  for m in tmp/.X11-unix dev/pts dev proc; do umount "$bare/$m" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

if [ ! -f "$cache" ]; then
  say "making a bare Debian 12 root"
  mkdir -p "$(dirname "$cache")"
  rm -f /var/cache/vrem-bare/bookworm-*.tar
  debootstrap --variant=minbase bookworm "$work/fresh" http://deb.debian.org/debian \
    >"$work/debootstrap.log" 2>&1 || { tail -n 20 "$work/debootstrap.log"; fail "debootstrap"; }
  tar -cf "$cache" -C "$work/fresh" .
  rm -rf "$work/fresh"
fi
mkdir -p "$bare"
tar -xf "$cache" -C "$bare"
mount --bind /proc "$bare/proc"
mount --bind /dev "$bare/dev"
mount --bind /dev/pts "$bare/dev/pts"

# A private X display on the host, its socket shown to the root.
fifo=$work/displayfd
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 20 n <"$fifo" || fail "Xvfb did not start"
export DISPLAY=":$n"
mkdir -p "$bare/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$bare/tmp/.X11-unix"

# Runs a command in the root, with the display.
in_root() { chroot "$bare" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/games \
  HOME=/root DISPLAY="$DISPLAY" LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy "$@"; }

# The id of the first viewable window whose name is $1, waiting up to 40 s.
window() {
  local id i
  for i in $(seq 400); do
    id=$(xwininfo -root -tree | grep "\"$1\"" | awk '{print $1}' | head -n 1)
    if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q IsViewable; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Answers the launcher's question with No (the right button of the two).
click_no() {
  local id info X Y W H
  id=$(window OpenGL) || fail "no launcher question"
  info=$(xwininfo -id "$id")
  X=$(echo "$info" | awk -F: '/Absolute upper-left X/ {print $2+0}')
  Y=$(echo "$info" | awk -F: '/Absolute upper-left Y/ {print $2+0}')
  W=$(echo "$info" | awk -F: '/Width/ {print $2+0}')
  H=$(echo "$info" | awk -F: '/Height/ {print $2+0}')
  sleep 0.3
  xdotool mousemove $((X + W / 2 + 44)) $((Y + H - 27))
  sleep 0.2
  xdotool click 1
}

# Whether window $1 shows a picture of many colours (the world, not a blank
# window): counts the distinct pixels of its xwd dump.
shows_world() {
  xwd -id "$1" -silent | python3 -c '
import struct, sys
d = sys.stdin.buffer.read()
f = struct.unpack(">25I", d[:100])
header, width, height, bpp, line, ncolors = f[0], f[4], f[5], f[11], f[12], f[19]
pixels = d[header + 12 * ncolors:]
seen = {pixels[y * line + x * (bpp // 8): y * line + x * (bpp // 8) + 3]
        for y in range(0, height, 3) for x in range(0, width, 3)}
print(len(seen))
sys.exit(0 if len(seen) >= 20 else 1)'
}

# Starts `$@` in the root, answers No and checks that vrem_gl's window shows
# the world; then ends the game.
play() {
  # The game killed at the end says so on its output: kept out of sight.
  in_root "$@" >>"$work/play.log" 2>&1 &
  local started=$!
  click_no
  local id
  id=$(window "Vrem! b82, v56") || fail "no vrem_gl window after No ($*)"
  sleep 2
  colours=$(shows_world "$id") || fail "vrem_gl's window shows $colours colours ($*)"
  say "vrem_gl shows the world ($colours colours): $*"
  pkill -x vrem_gl || true
  wait "$started" || true
}

say "installing the package"
cp "$deb" "$bare/tmp/"
in_root apt-get update -qq
DEBIAN_FRONTEND=noninteractive in_root apt-get install -y -qq "/tmp/$(basename "$deb")" \
  >"$work/install.log" 2>&1 || { tail -n 20 "$work/install.log"; fail "apt-get install"; }
in_root dpkg -L vrem >"$work/files"

# Without a display the message goes to standard error.
out=$(timeout 20 chroot "$bare" env -i PATH=/usr/bin:/bin /usr/lib/games/vrem/bin/vrem_gl 2>&1) ||
  fail "vrem_gl without parameters ended with $?"
[[ $out == *"No parameters parsed."* ]] || fail "vrem_gl without parameters said: $out"
play vrem

say "purging the package"
DEBIAN_FRONTEND=noninteractive in_root apt-get purge -y -qq vrem >/dev/null
while read -r f; do
  [ "$f" = "/." ] && continue
  if [ -e "$bare$f" ] || [ -L "$bare$f" ]; then
    [ -d "$bare$f" ] && [ -n "$(ls -A "$bare$f")" ] && continue # shared folders
    [ -d "$bare$f" ] && case $f in /usr/lib/games/vrem* | /usr/share/games/vrem* | /usr/share/doc/vrem*) ;; *) continue ;; esac
    fail "left behind: $f"
  fi
done <"$work/files"

say "playing the archive from a folder with a space in its name"
mkdir -p "$bare/opt/my games"
tar -xzf "$archive" -C "$bare/opt/my games"
play "/opt/my games/vrem-$version-linux-x86_64/vrem"
say "passed"
