#!/usr/bin/env bash
# A private, throw-away wine prefix for running the Windows programs and tests.
#   source scripts/wine-env.sh      sets it up in this shell; vrem_wine_down removes it
#   bash scripts/wine-env.sh CMD..  runs CMD inside it and passes CMD's exit code on
# An X server is started when DISPLAY is not set: Xorg's dummy driver at
# 144 Hz where it can run (vrem_wine_xorg), else Xvfb. Sound goes to ALSA's null
# device, so programs open a real Windows audio device that plays nothing.
# VREM_WINE_KEEP=1 keeps the prefix folder for a look after the run.

# Prints a line on standard error.
vrem_wine_say() { echo "wine-env: $*" >&2; }

# Starts Xvfb on a free display; sets DISPLAY and VREM_WINE_XVFB_PID.
vrem_wine_xvfb() {
  local fifo="$VREM_WINE_DIR/displayfd" n
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" \
    >"$VREM_WINE_DIR/xvfb.log" 2>&1 </dev/null &
  VREM_WINE_XVFB_PID=$!
  if ! read -r -t 20 n <"$fifo"; then
    vrem_wine_say "Xvfb did not start: $(tail -n 5 "$VREM_WINE_DIR/xvfb.log")"
    return 1
  fi
  export DISPLAY=":$n" VREM_WINE_XVFB_PID
}

# Starts Xorg with its dummy video driver on a free display, as a monitor of
# 1920 x 1440 at VREM_WINE_HZ (default 144) would run, so the Windows programs
# meet a refresh rate that is not 60 Hz and room for a window at 200 %
# scaling; sets DISPLAY and VREM_WINE_XVFB_PID. Fails where Xorg cannot run
# (not root, no dummy driver); Xvfb is taken then.
vrem_wine_xorg() {
  [ "$(id -u)" = 0 ] && [ -f /usr/lib/xorg/modules/drivers/dummy_drv.so ] || return 1
  command -v Xorg >/dev/null || return 1
  local hz=${VREM_WINE_HZ:-144} fifo="$VREM_WINE_DIR/xorgfd" n conf="$VREM_WINE_DIR/xorg.conf"
  # 1952 x 1450 pixels a frame, blanking included; the pixel clock makes the rate.
  local clock
  clock=$(awk -v hz="$hz" 'BEGIN { printf "%.4f", 1952 * 1450 * hz / 1e6 }')
  cat >"$conf" <<EOF2
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
EndSection
Section "Device"
  Identifier "d"
  Driver "dummy"
  VideoRam 65536
  DacSpeed 600
EndSection
Section "Monitor"
  Identifier "m"
  HorizSync 5-1000
  VertRefresh 5-1000
  Modeline "vrem" $clock 1920 1928 1940 1952 1440 1443 1447 1450
EndSection
Section "Screen"
  Identifier "s"
  Device "d"
  Monitor "m"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "vrem"
  EndSubSection
EndSection
EOF2
  mkfifo "$fifo"
  Xorg -displayfd 3 -config "$conf" -configdir "$VREM_WINE_DIR" -logfile "$VREM_WINE_DIR/xorg.log" \
    -noreset -nolisten tcp 3>"$fifo" >/dev/null 2>&1 </dev/null &
  VREM_WINE_XVFB_PID=$!
  if ! read -r -t 20 n <"$fifo"; then
    vrem_wine_say "Xorg did not start: $(tail -n 5 "$VREM_WINE_DIR/xorg.log")"
    kill "$VREM_WINE_XVFB_PID" 2>/dev/null || true
    VREM_WINE_XVFB_PID=""
    return 1
  fi
  export DISPLAY=":$n" VREM_WINE_XVFB_PID VREM_WINE_DISPLAY_HZ=$hz
}

# Creates the prefix and its settings, and starts the wine server for it; every
# wine process started here writes to a log file, because wine's background
# services inherit that output and would hold a caller's pipe open.
vrem_wine_up() {
  VREM_WINE_DIR=$(mktemp -d "${TMPDIR:-/tmp}/vrem-wine.XXXXXX") || return 1
  export VREM_WINE_DIR WINEPREFIX="$VREM_WINE_DIR/prefix" WINEARCH=win64 WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # wine-run points ALSA's per-user configuration here (XDG_CONFIG_HOME).
  mkdir -p "$VREM_WINE_DIR/xdg/alsa"
  echo 'pcm.!default { type null }' \
    >"$VREM_WINE_DIR/xdg/alsa/asoundrc"
  VREM_WINE_XVFB_PID=""
  if [ -z "${DISPLAY:-}" ]; then vrem_wine_xorg || vrem_wine_xvfb || return 1; fi
  local log="$VREM_WINE_DIR/wine.log"
  mkdir -p "$WINEPREFIX"
  wineserver -p >"$log" 2>&1 </dev/null || { vrem_wine_say "wineserver failed: $(tail -n 5 "$log")"; return 1; }
  {
    wine wineboot -i &&
      # Without a window manager wine waits on every window it destroys.
      wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f &&
      wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f &&
      # A crash prints wine's backtrace instead of waiting on a dialog.
      wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
  } >>"$log" 2>&1 </dev/null || { vrem_wine_say "wine setup failed, see $log"; return 1; }
}

# Stops the wine server and the X server started here, and removes the prefix.
vrem_wine_down() {
  [ -n "${VREM_WINE_DIR:-}" ] || return 0
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  if [ -n "${VREM_WINE_XVFB_PID:-}" ]; then
    kill "$VREM_WINE_XVFB_PID" 2>/dev/null || true
    wait "$VREM_WINE_XVFB_PID" 2>/dev/null || true
    unset DISPLAY
  fi
  if [ "${VREM_WINE_KEEP:-0}" = 1 ]; then
    vrem_wine_say "kept $VREM_WINE_DIR"
  else
    rm -rf "$VREM_WINE_DIR"
  fi
  unset VREM_WINE_DIR VREM_WINE_XVFB_PID WINEPREFIX VREM_WINE_DISPLAY_HZ
}

if [ "${BASH_SOURCE[0]}" != "$0" ]; then
  vrem_wine_up || { vrem_wine_down; return 1; }
else
  [ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }
  trap 'vrem_wine_down; exit 130' INT TERM
  vrem_wine_up || { vrem_wine_down; exit 1; }
  "$@"
  rc=$?
  vrem_wine_down
  exit $rc
fi
