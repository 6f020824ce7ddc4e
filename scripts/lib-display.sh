# X servers, the window manager and the licence file for scripts/run and scripts/screenshot
# (sourced). Vesk runs as root: it only ever sees a server these functions started and checked.

# vesk_start_xserver DIR SERVER [ARGUMENT...]: starts the X server SERVER (Xvnc, Xvfb) on a display
# it picks itself among those nobody listens on (-displayfd: a search of lock and socket files
# misses a server on the abstract socket alone), admitting only the holder of a fresh cookie.
# Returns once the server has reported its display and answers there, with vesk_display (":N"),
# vesk_xserver (its process) and DIR/Xauthority (the cookie for that display) set. Otherwise it
# stops the server, prints why with the end of DIR/xserver.log and fails. DIR is private to the
# caller.
vesk_start_xserver() {
  local dir=$1 server=$2 cookie number=""
  shift
  cookie=$(mcookie)
  # The server takes every cookie of its file, whatever display the entry names; clients look
  # theirs up by display, so their file gets its entry once the server has chosen one.
  (umask 077 && : >"$dir/xserver.auth" && : >"$dir/Xauthority" && : >"$dir/display")
  xauth -q -f "$dir/xserver.auth" add :0 . "$cookie"
  "$@" -displayfd 3 -auth "$dir/xserver.auth" 3>"$dir/display" >"$dir/xserver.log" 2>&1 &
  vesk_xserver=$!
  local _
  for _ in $(seq 100); do
    # The server writes the number and a newline once it accepts connections.
    if [ "$(wc -l <"$dir/display")" -gt 0 ]; then
      read -r number <"$dir/display"
      break
    fi
    kill -0 "$vesk_xserver" 2>/dev/null || break
    sleep 0.1
  done
  if ! [[ $number =~ ^[0-9]+$ ]]; then
    vesk_xserver_failed "$dir" "$server did not report a display it listens on"
    return 1
  fi
  vesk_display=:$number
  xauth -q -f "$dir/Xauthority" add "$vesk_display" . "$cookie"
  if ! kill -0 "$vesk_xserver" 2>/dev/null ||
    ! DISPLAY=$vesk_display XAUTHORITY=$dir/Xauthority timeout 10 xset q >/dev/null 2>&1; then
    vesk_xserver_failed "$dir" "$server does not answer on display $vesk_display"
    return 1
  fi
}

vesk_xserver_failed() {  # DIR MESSAGE
  kill "$vesk_xserver" 2>/dev/null || true
  wait "$vesk_xserver" 2>/dev/null || true
  echo "$2; Vesk is not started. The end of its log:" >&2
  tail -n 5 "$1/xserver.log" >&2
}

# vesk_start_window_manager DIR: starts openbox on vesk_display, so windows get frames (the
# caption, moving, the close box), and waits until it manages the screen. Sets vesk_wm; only
# warns when the window manager does not come up.
vesk_start_window_manager() {
  local dir=$1 _
  DISPLAY=$vesk_display XAUTHORITY=$dir/Xauthority openbox --sm-disable >"$dir/wm.log" 2>&1 &
  vesk_wm=$!
  for _ in $(seq 50); do
    DISPLAY=$vesk_display XAUTHORITY=$dir/Xauthority xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null |
      grep -q 'window id' && return 0
    kill -0 "$vesk_wm" 2>/dev/null || break
    sleep 0.1
  done
  echo "openbox did not start (see below): Vesk's windows have no frames." >&2
  tail -n 5 "$dir/wm.log" >&2
}

# vesk_runtime_folder: sets vesk_runtime to a runtime folder for Vesk run as root (Qt wants one that
# the user it runs as owns, mode 0700): /run/user/0 when the system made it, otherwise a fresh
# private one that vesk_remove_runtime_folder removes.
vesk_runtime_folder() {
  vesk_runtime_made=""
  if [ -d /run/user/0 ] && [ "$($vesk_sudo stat -c %u:%a /run/user/0)" = 0:700 ]; then
    vesk_runtime=/run/user/0
  else
    vesk_runtime=$($vesk_sudo mktemp -d /tmp/vesk-runtime.XXXXXXXXXX)
    vesk_runtime_made=$vesk_runtime
  fi
}

vesk_remove_runtime_folder() {
  [ -z "${vesk_runtime_made:-}" ] || $vesk_sudo rm -rf "$vesk_runtime_made"
}

# vesk_place_license SOURCE FOLDER: makes FOLDER/license.rtf a copy of SOURCE. The text goes into a
# new file of a fresh name beside it (O_EXCL: nothing planted there is written through), which is
# then renamed over the name: whatever the name held (a link, a FIFO, a hard link to another file)
# is replaced, never written to.
vesk_place_license() {
  local temporary="$2/.license.rtf.$$.$RANDOM$RANDOM"
  (umask 022 && dd if="$1" of="$temporary" conv=excl oflag=nofollow status=none) || return 1
  mv -fT "$temporary" "$2/license.rtf" || { rm -f "$temporary"; return 1; }
}
