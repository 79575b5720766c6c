#!/bin/sh
# The one Wine session the Wine tests share in a test run: the tests' X server (x_server, the real-window
# support's Xvfb with openbox, which it keeps up until stopped), a fresh Wine prefix and a persistent
# wineserver for that prefix (a new prefix costs seconds and ~700 MB, so it is made once). "start DIR
# X_SERVER" makes it and writes DIR/session.env; "stop DIR" ends each process by its recorded PID and removes
# the prefix. Every wait has a deadline. Exit code 77 (skipped) when Wine or X is missing.
set -eu
action=$1
dir=$2

# Waits until the command succeeds, trying every 0.1 s for at most $1 tenths of a second.
wait_until() {
  tries=$1
  shift
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

alive() { kill -0 "$1" 2>/dev/null; }
gone() { ! alive "$1"; }

stop_pid() {
  [ -n "$1" ] || return 0
  alive "$1" || return 0
  kill -TERM "$1" 2>/dev/null || true
  wait_until 50 gone "$1" || kill -KILL "$1" 2>/dev/null || true
}

case $action in
start)
  x_server=$3
  for tool in wine wineserver wineboot Xvfb openbox; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$tool is not installed: the Wine tests are skipped (tools/install-deps installs it)"
      exit 77
    fi
  done
  # Debian leaves the preloader out of a plain Wine install; without it a Wine start now and then fails
  # on its own, and such a failure is the only Wine error the tests let through.
  if [ -x /usr/lib/wine/wine64 ] && [ ! -e /usr/lib/wine/wine64-preloader ]; then
    echo "note: wine64-preloader is not installed, so a Wine start may fail at random (tools/install-deps installs it)"
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  # It writes DISPLAY=:N once openbox takes requests.
  "$x_server" --ready "$dir/display.env" </dev/null >"$dir/x_server.log" 2>&1 &
  echo "X_SERVER_PID=$!" >"$dir/pids"
  has_display() { [ -s "$dir/display.env" ]; }
  wait_until 250 has_display || { echo "the X server did not start"; cat "$dir/x_server.log"; exit 1; }
  . "$dir/display.env"
  export DISPLAY

  WINEPREFIX=$dir/prefix
  # Quiet, but for a start that fails to lay out the address space, which says so on standard error.
  WINEDEBUG=-all,err+virtual
  WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer dialogs
  export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
  mkdir -p "$WINEPREFIX"
  wineserver -f -p </dev/null >"$dir/wineserver.log" 2>&1 &
  echo "WINESERVER_PID=$!" >>"$dir/pids"
  timeout 120 wineboot --init </dev/null >"$dir/wineboot.log" 2>&1 || { echo "wineboot failed"; cat "$dir/wineboot.log"; exit 1; }
  # A crash ends the program instead of waiting for someone to close the crash dialog.
  timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    </dev/null >>"$dir/wineboot.log" 2>&1 || { echo "cannot turn off the crash dialog"; exit 1; }

  # A Wine process that waits for ever keeps Wine's own services up between the tests, so every start is
  # quick (a start after they had shut down took 0.3 to 10 s here).
  mkfifo "$dir/keepalive"
  wine cmd.exe <>"$dir/keepalive" >"$dir/keepalive.log" 2>&1 &
  echo "KEEPALIVE_PID=$!" >>"$dir/pids"

  {
    echo "DISPLAY=$DISPLAY"
    echo "WINEPREFIX=$WINEPREFIX"
    echo "WINEDEBUG=$WINEDEBUG"
    echo "WINEDLLOVERRIDES=$WINEDLLOVERRIDES"
  } >"$dir/session.env"
  echo "Wine session on display $DISPLAY, prefix $WINEPREFIX"
  ;;
stop)
  [ -f "$dir/pids" ] || exit 0
  X_SERVER_PID= WINESERVER_PID= KEEPALIVE_PID=
  . "$dir/pids"
  stop_pid "$KEEPALIVE_PID"
  # The wineserver ends the Wine processes of its prefix; any that outlive it are found by their
  # WINEPREFIX and ended by PID.
  if [ -n "$WINESERVER_PID" ] && alive "$WINESERVER_PID"; then
    WINEPREFIX=$dir/prefix timeout 20 wineserver -k >/dev/null 2>&1 || true
  fi
  stop_pid "$WINESERVER_PID"
  for environment in /proc/[0-9]*/environ; do
    if { tr '\0' '\n' <"$environment"; } 2>/dev/null | grep -qx "WINEPREFIX=$dir/prefix"; then
      pid=${environment#/proc/}
      stop_pid "${pid%/environ}"
    fi
  done
  stop_pid "$X_SERVER_PID"
  rm -rf "$dir/prefix" "$dir/session.env" "$dir/display.env" "$dir/pids" "$dir/keepalive"
  ;;
*)
  echo "usage: $0 start DIR X_SERVER | stop DIR" >&2
  exit 2
  ;;
esac
