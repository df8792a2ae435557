#!/usr/bin/env bash
# The monitor as a user meets it, on a desktop of its own: an X server (Xvfb), a small window
# manager (openbox, for the title bars and their close boxes) and a notification area. The real
# diskvigil runs on the demo bay with a shortened polling tick; xdotool does what the user does,
# and every step leaves a screenshot STEP.png in the output folder. A step that is not met fails
# the test with the name of its screenshot.
#
# Two desktops: HOST trayer is an XEmbed notification area and no session bus; HOST sni is a
# session bus with xfce4-panel, whose systray plugin hosts StatusNotifierItems (the path of
# today's desktops), and dunst as the notification service, on a screen twice the size with
# the monitor at QT_SCALE_FACTOR=2.
#
# Usage: desktop_e2e.sh DISKVIGIL OUTPUT_DIR [trayer|sni]
set -uo pipefail

monitor=$1
out=$2
host=${3:-trayer}
timeout=${DV_E2E_TIMEOUT:-30}   # seconds any one condition may take to come true
tick_ms=600                     # the shortened polling tick: the first poll comes after 60 ticks
case $host in
  trayer) scale=1 ;;
  sni) scale=2 ;;
  *) echo "unknown host $host" >&2; exit 2 ;;
esac

rm -rf "$out"
mkdir -p "$out"
state=$out/state
log=$out/diskvigil.log
pids=()
monitor_pid=""
step=""
shot_file=""
staged=""

cleanup() {
  local pid
  for pid in "$monitor_pid" "${pids[@]}"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
  done
  [ -z "${bus_pid:-}" ] || kill "$bus_pid" 2>/dev/null
  wait 2>/dev/null
  [ -z "$staged" ] || rm -rf "$staged"
}
trap cleanup EXIT

# --- helpers ---------------------------------------------------------------------------------

begin() {   # begin NAME: the step whose screenshot is NAME.png
  step=$1
  shot_file=$out/$1.png
  echo "step: $1"
}

shot() {   # the whole screen into the current step's screenshot
  import -window root "$shot_file" 2>/dev/null
}

fail() {
  shot
  echo "FAILED: $step: $*" >&2
  echo "see $shot_file" >&2
  if [ -s "$log" ]; then
    echo "--- diskvigil output ---" >&2
    tail -n 40 "$log" >&2
  fi
  exit 1
}

wait_until() {   # wait_until WHAT COMMAND...: polls COMMAND until it succeeds or time runs out
  local what=$1 seconds=${WAIT_SECONDS:-$timeout}
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$what (not within ${seconds}s)"
    [ -z "$monitor_pid" ] || [ -n "${MAY_END:-}" ] || monitor_alive ||
      fail "$what: the monitor ended instead"
    sleep 0.2
  done
}

monitor_alive() { kill -0 "$monitor_pid" 2>/dev/null; }

visible_window() {   # visible_window TITLE: the newest visible window of the monitor so called
  # xdotool matches names without regard to case, and the splash is called "diskvigil".
  local w found=""
  for w in $(xdotool search --onlyvisible --pid "$monitor_pid" --name "^$1\$" 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ] && found=$w
  done
  echo "$found"
}

window_shown() { [ -n "$(visible_window "$1")" ]; }
window_gone() { [ -z "$(visible_window "$1")" ]; }

geometry() {   # geometry WINDOW: sets X Y WIDTH HEIGHT (the client area, screen coordinates)
  # From xwininfo: under a reparenting window manager xdotool counts the frame in twice.
  local info
  info=$(xwininfo -id "$1" 2>/dev/null) || { X=0 Y=0 WIDTH=0 HEIGHT=0; return 1; }
  X=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  Y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  WIDTH=$(sed -n 's/^ *Width: *//p' <<<"$info")
  HEIGHT=$(sed -n 's/^ *Height: *//p' <<<"$info")
}

click_at() {   # click_at X Y
  xdotool mousemove --sync "$1" "$2" click 1
}

crop_of() {   # crop_of WINDOW FILE: the window's pixels, for comparing two moments
  import -window "$1" "$2" 2>/dev/null
}

differs() { ! cmp -s <(convert "$1" rgb:-) <(convert "$2" rgb:-); }

press_in() {   # press_in WINDOW KEY: the key as the user types it into that window
  xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
  xdotool key --clearmodifiers "$2"
}

# The openbox close box: the rightmost button of the title bar above the client area.
click_close_box() {
  local window=$1 frame_top
  geometry "$window"
  frame_top=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.*= *[0-9]*, *[0-9]*, *\([0-9]*\),.*/\1/p')
  [ -n "$frame_top" ] && [ "$frame_top" -gt 4 ] || fail "the window has no title bar"
  click_at $((X + WIDTH - frame_top / 2 - 2)) $((Y - frame_top / 2))
}

# --- the desktop -----------------------------------------------------------------------------

start_desktop() {
  begin 00-desktop
  local display
  for display in $(seq 91 140); do
    [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] || break
  done
  export DISPLAY=:$display
  unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR
  export XDG_RUNTIME_DIR=$out/runtime HOME=$out/home
  mkdir -p -m 0700 "$XDG_RUNTIME_DIR" "$HOME"
  Xvfb "$DISPLAY" -screen 0 $((1024 * scale))x$((768 * scale))x24 -noreset -nolisten tcp \
    >"$out/xvfb.log" 2>&1 &
  pids+=($!)
  wait_until "the X server starts" xdpyinfo >/dev/null 2>&1
  openbox --sm-disable >"$out/openbox.log" 2>&1 &
  pids+=($!)
  wait_until "openbox manages the screen" \
    bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
  if [ "$host" = trayer ]; then
    # No session bus: the icon goes to the XEmbed notification area that trayer offers.
    trayer --edge top --align right --widthtype pixel --width 120 --height 32 \
      --SetDockType true --SetPartialStrut true --transparent false >"$out/trayer.log" 2>&1 &
    pids+=($!)
    wait_until "trayer offers the notification area" \
      bash -c 'xprop -root | grep -q "^_NET_SYSTEM_TRAY_S0\|_NET_SYSTEM_TRAY_S0"; \
               xdotool search --onlyvisible --class trayer >/dev/null'
  else
    start_session_bus
    start_panel
    start_notification_service
  fi
  shot
}

# A session bus of the test's own, which the monitor (run as another user when the test runs as
# root) may use too, and which starts the panel's settings service on demand.
start_session_bus() {
  local config=$out/session-bus.conf address_file=$out/session-bus.address
  cat >"$config" <<'EOF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <standard_session_servicedirs/>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
  XDG_CONFIG_HOME=$out/xdg-config dbus-daemon --config-file="$config" --fork \
    --print-address=3 --print-pid=4 3>"$address_file" 4>"$out/session-bus.pid" ||
    fail "dbus-daemon does not start"
  bus_pid=$(cat "$out/session-bus.pid")
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$address_file")
  export DBUS_SESSION_BUS_ADDRESS
}

on_bus() {   # on_bus NAME: NAME has an owner on the session bus
  dbus-send --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.ListNames \
    2>/dev/null | grep -q "\"$1\""
}

# xfce4-panel along the top of the screen, holding only its systray plugin.
panel_pid=""
start_panel() {
  local channel=$out/xdg-config/xfce4/xfconf/xfce-perchannel-xml
  mkdir -p "$channel"
  cat >"$channel/xfce4-panel.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
EOF
  XDG_CONFIG_HOME=$out/xdg-config xfce4-panel >"$out/panel.log" 2>&1 &
  panel_pid=$!
  pids+=($!)
  wait_until "the panel hosts StatusNotifierItems" on_bus org.kde.StatusNotifierWatcher
}

# dunst, logging each notification it is given with what it was told about it.
notified=""
start_notification_service() {
  notified=$out/notifications.log
  : >"$notified"
  printf '#!/bin/sh\nenv | grep "^DUNST_" | sort >>"%s"\necho --- >>"%s"\n' \
    "$notified" "$notified" >"$out/log-notification"
  chmod +x "$out/log-notification"
  cat >"$out/dunstrc" <<EOF
[global]
    mouse_left_click = do_action, close_current
[log]
    appname = Diskvigil
    script = $out/log-notification
EOF
  dunst -config "$out/dunstrc" >"$out/dunst.log" 2>&1 &
  pids+=($!)
  wait_until "dunst takes the notifications" on_bus org.freedesktop.Notifications
}

# The monitor is a user's program: started by root (as in CI), it runs as the user nobody, from
# a copy laid out as installed (the program, with the demo bay in ../share/diskvigil), since the
# build tree may lie where nobody cannot reach it. Its state, home and runtime directories are
# nobody's own.
as_user=()
stage_unprivileged() {
  [ "$(id -u)" -eq 0 ] || return 0
  local stage
  stage=$(mktemp -d /tmp/dv-e2e-user.XXXXXX)
  chmod 0755 "$stage"
  mkdir -p "$stage/bin" "$stage/share/diskvigil"
  cp "$monitor" "$stage/bin/diskvigil"
  cp "$(dirname "$0")/../../res/demo-bay.json" "$stage/share/diskvigil/"
  monitor=$stage/bin/diskvigil
  state=$stage/state
  export HOME=$stage/home XDG_RUNTIME_DIR=$stage/runtime
  mkdir -p -m 0700 "$HOME" "$XDG_RUNTIME_DIR" "$state"
  chown nobody: "$HOME" "$XDG_RUNTIME_DIR" "$state"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all --)
  staged=$stage
}

start_monitor() {
  begin 01-start
  stage_unprivileged
  local scaling=()
  [ "$scale" = 1 ] || scaling=(env QT_SCALE_FACTOR="$scale")
  DISKVIGIL_TESTING_POLL_TICK_MS=$tick_ms "${as_user[@]}" "${scaling[@]}" "$monitor" --demo \
    --state-dir "$state" >"$log" 2>&1 &
  monitor_pid=$!
}

check_unprivileged() {
  # Whoever started the test, the monitor holds no privilege: no root identity, no capability.
  local uids caps
  uids=$(awk '/^Uid:/ { print $2, $3, $4, $5 }' "/proc/$monitor_pid/status")
  caps=$(awk '/^CapEff:/ { print $2 }' "/proc/$monitor_pid/status")
  case " $uids " in *" 0 "*) fail "the monitor runs as root (user ids $uids)" ;; esac
  [ "$caps" = 0000000000000000 ] || fail "the monitor holds capabilities $caps"
  echo "the monitor runs as user $(awk '{ print $1 }' <<<"$uids") without capabilities"
}

# --- what the user does ----------------------------------------------------------------------

see_disclaimer() {
  begin 02-disclaimer
  wait_until "the disclaimer appears" window_shown Diskvigil
  check_unprivileged
  shot
  press_in "$(visible_window Diskvigil)" Return
  wait_until "the disclaimer closes on OK" window_gone Diskvigil
}

splash_shown() {   # frameless, with the program's name for a title, as the icon's window has
  local w
  for w in $(xdotool search --onlyvisible --pid "$monitor_pid" --name '^diskvigil$' 2>/dev/null); do
    geometry "$w" || continue
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = diskvigil ] && [ "$WIDTH" -gt 100 ] && return 0
  done
  return 1
}
splash_gone() { ! splash_shown; }

see_splash() {
  begin 03-splash
  wait_until "the capacity splash appears" splash_shown
  shot
  # It closes itself after three seconds.
  wait_until "the splash closes by itself" splash_gone
}

answer_low_space() {   # answer_low_space STEP WHAT [SECONDS]: the low space warning about WHAT
  begin "$1"
  WAIT_SECONDS=${3:-$timeout} wait_until "the low space of $2 is told" \
    window_shown "Low Disk Space Warning"
  sleep 0.3
  shot
  # The user asks to be told again only at 99 %, so that the next poll does not repeat it, and
  # clicks OK. The dialog is laid out in dialog units: places are shares of its size.
  geometry "$(visible_window "Low Disk Space Warning")"
  click_at $((X + WIDTH * 72 / 100)) $((Y + HEIGHT * 67 / 100))
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 50 99
  click_at $((X + WIDTH * 30 / 100)) $((Y + HEIGHT - HEIGHT * 13 / 100))
  wait_until "the low space warning closes on OK" window_gone "Low Disk Space Warning"
}

icon=""
icon_geometry=""
find_icon() {
  if [ "$host" = sni ]; then
    find_sni_icon
    return
  fi
  # The icon is the monitor's window that trayer has taken in: it sits in the notification area's
  # band at the top of the screen.
  local w
  for w in $(xdotool search --onlyvisible --pid "$monitor_pid" 2>/dev/null); do
    geometry "$w" || continue
    if [ "$Y" -lt 32 ] && [ "$WIDTH" -le 32 ] && [ "$X" -gt 800 ]; then
      icon=$w
      icon_geometry="${WIDTH}x$HEIGHT+$X+$Y"
      return 0
    fi
  done
  return 1
}

sni_registered() {   # the monitor's item is registered with the panel's watcher
  dbus-send --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:RegisteredStatusNotifierItems 2>/dev/null | grep -q StatusNotifierItem
}

# A StatusNotifierItem is drawn by the panel: once registered with the panel's watcher, it is the
# only picture in the panel's band (the panel holds nothing else).
find_sni_icon() {
  sni_registered || return 1
  import -window root -crop 400x32+0+0 +repage "$out/panel.png" 2>/dev/null || return 1
  local box
  box=$(convert "$out/panel.png" -fuzz 10% -trim -format '%wx%h%X%Y' info: 2>/dev/null) || return 1
  [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
  [ "${BASH_REMATCH[1]}" -ge 8 ] && [ "${BASH_REMATCH[1]}" -le 32 ] || return 1
  icon=panel
  icon_geometry=$box
}

icon_place() {   # sets X Y WIDTH HEIGHT: where the icon is on the screen
  [[ $icon_geometry =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "no icon"
  WIDTH=${BASH_REMATCH[1]} HEIGHT=${BASH_REMATCH[2]} X=${BASH_REMATCH[3]} Y=${BASH_REMATCH[4]}
}

icon_picture() {   # icon_picture FILE: what the icon shows now
  import -window root -crop "$icon_geometry" +repage "$1" 2>/dev/null
}

see_icon() {
  begin 04-icon
  wait_until "the icon appears in the notification area" find_icon
  echo "the icon: $icon_geometry"
  shot
}

sheet=""
open_sheet() {   # open_sheet STEP: a click on the icon opens the drive information window
  begin "$1"
  icon_place
  click_at $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  wait_until "a click on the icon opens the drive information window" window_shown Diskvigil
  sheet=$(visible_window Diskvigil)
  geometry "$sheet"
  [ "$WIDTH" -gt $((300 * scale)) ] && [ "$HEIGHT" -gt $((300 * scale)) ] ||
    fail "the window is too small: ${WIDTH}x$HEIGHT"
  # Let it paint before the picture.
  sleep 0.5
  shot
}

switch_drive() {
  begin 07-drive-1
  geometry "$sheet"
  crop_of "$sheet" "$out/before-drive.png"
  # The drive buttons sit in the band under the tabs, 36 pixels wide, one every 85 pixels from
  # 20 pixels in: Drive 1's middle is 123 pixels from the left, whatever the window's width.
  click_at $((X + 123 * scale)) $((Y + HEIGHT * 86 / 100))
  sleep 0.5
  shot
  crop_of "$sheet" "$out/after-drive.png"
  differs "$out/before-drive.png" "$out/after-drive.png" || fail "a click on Drive 1 changed nothing"
}

switch_tab() {   # switch_tab STEP PIXELS: a click on the tab that far from the window's left edge
  begin "$1"
  geometry "$sheet"
  crop_of "$sheet" "$out/before-tab.png"
  # The tabs run along the top from the left, each as wide as its caption in the window's font,
  # whatever the window's width.
  click_at $((X + $2 * scale)) $((Y + 25 * scale))
  sleep 0.5
  shot
  crop_of "$sheet" "$out/after-tab.png"
  differs "$out/before-tab.png" "$out/after-tab.png" || fail "a click on the tab changed nothing"
}

close_sheet() {   # close_sheet STEP ANSWER: the close box, then the quit question answered
  begin "$1"
  click_close_box "$sheet"
  wait_until "the close box asks whether to quit" window_shown "Quit Diskvigil"
  sleep 0.3
  shot
  press_in "$(visible_window "Quit Diskvigil")" "$2"
  wait_until "the quit question closes" window_gone "Quit Diskvigil"
}

keep_running() {
  begin 11-kept-running
  wait_until "the window closes" window_gone Diskvigil
  sleep 1
  monitor_alive || fail "the monitor ended although the quit question was cancelled"
  find_icon || fail "the icon is gone although the monitor goes on"
  shot
}

see_warning() {
  begin 13-warning
  wait_until "a poll finds drive 1 failing and warns" window_shown 'WARNING!'
  sleep 0.3
  shot
  press_in "$(visible_window 'WARNING!')" Return
  wait_until "the warning closes on OK" window_gone 'WARNING!'
}

see_blinking() {
  begin 14-blinking
  find_icon || fail "the icon is gone"
  icon_picture "$out/icon-a.png"
  blinked() { icon_picture "$out/icon-b.png"; differs "$out/icon-a.png" "$out/icon-b.png"; }
  wait_until "the icon blinks" blinked
  shot
}

close_with_done() {   # Done (the window's default button) closes the window
  press_in "$sheet" Return
  wait_until "the window closes on Done" window_gone Diskvigil
}

# A right double-click on the icon opens the Credits (with XEmbed, where the program sees the
# clicks; a StatusNotifierItem host keeps right clicks for its own menu).
see_credits() {
  [ "$host" = trayer ] || return 0
  begin 11c-credits
  icon_place
  xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3 sleep 0.1 click 3
  wait_until "a right double-click opens the Credits" window_shown Credits
  sleep 0.3
  shot
  press_in "$(visible_window Credits)" Return
  wait_until "the Credits close on Done" window_gone Credits
}

# Started again while it runs (from the desktop's menu, say): the running copy opens its window
# and the second copy ends at once.
start_again() {
  begin 11b-second-start
  local code
  timeout 20 "${as_user[@]}" "$monitor" --demo --state-dir "$state" >"$out/second-start.log" 2>&1
  code=$?
  [ "$code" -eq 0 ] || fail "the second start ended with $code: $(cat "$out/second-start.log")"
  wait_until "the second start opens the running copy's window" window_shown Diskvigil
  sheet=$(visible_window Diskvigil)
  sleep 0.5
  shot
  close_with_done
}

# The failure reached the desktop's notification service: critical, lasting, naming the drive,
# with the program's desktop entry; a click on it opens the window on the Status page.
see_notification() {
  [ "$host" = sni ] || return 0
  begin 13b-notification
  wait_until "the failure is sent to the notification service" grep -q 'ORRIN DL-2150A' "$notified"
  local says
  says=$(cat "$notified")
  grep -q '^DUNST_APP_NAME=Diskvigil$' <<<"$says" || fail "not sent as Diskvigil: $says"
  grep -q '^DUNST_URGENCY=CRITICAL$' <<<"$says" || fail "not critical: $says"
  grep -q '^DUNST_TIMEOUT=0$' <<<"$says" || fail "it expires: $says"
  grep -q '^DUNST_SUMMARY=A drive is failing$' <<<"$says" || fail "summary: $says"
  grep -q '^DUNST_BODY=Drive 1 (ORRIN DL-2150A) has reported' <<<"$says" || fail "body: $says"
  grep -q '^DUNST_DESKTOP_ENTRY=diskvigil$' <<<"$says" || fail "desktop entry: $says"
  local bubble
  bubble=$(xdotool search --onlyvisible --class dunst 2>/dev/null | head -n 1)
  [ -n "$bubble" ] || fail "dunst shows no notification"
  shot
  geometry "$bubble"
  click_at $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  wait_until "the notification's action opens the window" window_shown Diskvigil
  sheet=$(visible_window Diskvigil)
  sleep 0.5
  shot
  close_with_done
}

under_icon() {   # under_icon FILE: the screen below the icon, where its menu opens
  icon_place
  local left=$((X > 300 ? X - 300 : 0))
  import -window root -crop "600x300+$left+$((Y + HEIGHT + 1))" +repage "$1" 2>/dev/null
}

# The icon's menu: a right click opens it (the monitor's own menu under XEmbed, the panel's
# rendering of it for a StatusNotifierItem), and its last entry asks the quit question.
quit_from_menu() {
  begin 16-menu
  under_icon "$out/menu-closed.png"
  icon_place
  xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
  menu_open() { under_icon "$out/menu-open.png"; differs "$out/menu-closed.png" "$out/menu-open.png"; }
  wait_until "a right click opens the icon's menu" menu_open
  sleep 0.5
  shot
  # Open Drive Information, Check Drives Now, then (past the line) Quit Diskvigil.
  xdotool key --clearmodifiers Down Down Down Return
  begin 16b-quit-question-ok
  wait_until "Quit in the menu asks whether to quit" window_shown "Quit Diskvigil"
  sleep 0.3
  shot
  press_in "$(visible_window "Quit Diskvigil")" Return
  wait_until "the quit question closes" window_gone "Quit Diskvigil"
}

quit_monitor() {
  begin 17-ended
  MAY_END=1 wait_until "the monitor ends after OK" bash -c "! kill -0 $monitor_pid 2>/dev/null"
  wait "$monitor_pid"
  local code=$?
  monitor_pid=""
  shot
  [ "$code" -eq 0 ] || fail "the monitor ended with exit code $code"
  if [ "$host" = sni ]; then
    sni_registered && fail "the item stayed registered with the panel"
  else
    find_icon 2>/dev/null && fail "the icon stayed in the notification area"
  fi
  return 0
}

check_history() {
  begin 18-history
  local db=$state/registry.db file count
  [ -f "$db" ] || fail "no registry.db in $state"
  file=$(sqlite3 -readonly "$db" "SELECT CAST(data AS TEXT) FROM reg_value
           WHERE key LIKE 'SOFTWARE\\Halvern\\Diskvigil\\Drives\\%ORRIN DL-2150A%' AND name = 'FileName'" |
         tr -d '\0')
  [ -n "$file" ] || fail "registry.db keeps no history file for drive 1"
  [ -f "$file" ] || fail "the history file $file does not exist"
  count=$(($(stat -c %s "$file") / 255))
  [ "$count" -eq 1 ] || fail "the history of drive 1 holds $count failures, not 1"
  tr -d '\0' <"$file" | grep -Eq '^[0-9]{1,2}:[0-9]{2} [0-9]{2}/[0-9]{2}/[0-9]{2}$' ||
    fail "the failure's time stamp is not as expected: $(tr -d '\0' <"$file")"
  local healthy
  healthy=$(sqlite3 -readonly "$db" "SELECT CAST(data AS TEXT) FROM reg_value
              WHERE key LIKE '%HALCYON HX4000-AT%' AND name = 'FileName'" | tr -d '\0')
  [ -z "$healthy" ] || [ ! -s "$healthy" ] || fail "the healthy drive 0 has failures in $healthy"
  local name percent
  for name in CapWarnPartitionPercent CapWarnDrivePercent; do
    percent=$(sqlite3 -readonly "$db" "SELECT CAST(data AS TEXT) FROM reg_value
                WHERE name = '$name'" | tr -d '\0')
    [ "$percent" = 99 ] || fail "$name is '$percent', not the 99 typed into the warning"
  done
  echo "drive 1 history: $file, $count failure; low space thresholds 99 %"
}

start_desktop
start_monitor
see_disclaimer
see_splash
see_icon
answer_low_space 05-low-space-home /home
open_sheet 06-sheet-opened
switch_drive
switch_tab 08-tab-status 172
switch_tab 09-tab-history 237
close_sheet 10-quit-question-cancel Escape
keep_running
see_credits
start_again
# The first poll: drive 0, 87 % full, is told about before drive 1 is asked for its health.
answer_low_space 12-low-space-drive-0 "drive 0" $((60 * tick_ms / 1000 + timeout))
see_warning
see_notification
see_blinking
open_sheet 15-sheet-on-failure
close_with_done
quit_from_menu
quit_monitor
check_history
echo "all steps passed on $host (scale $scale) in ${SECONDS}s; screenshots in $out"
