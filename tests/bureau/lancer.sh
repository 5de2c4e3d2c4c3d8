#!/usr/bin/env bash
# Runs one desktop test on a private X server with a real window manager and the accessibility
# bus, as a pupil's desktop would have them:
#
#   lancer.sh WM SCRIPT.py BINAIRE [ECRAN]     WM: openbox (with the tint2 taskbar) or xfwm4
#
# Exits 77 (skipped) with a message when a tool is missing.
set -uo pipefail

WM="$1"
SCRIPT="$2"
BINAIRE="$3"
ECRAN="${4:-1280x1024}"

passer() {
    echo "SKIP: $1"
    exit 77
}
besoin() { command -v "$1" >/dev/null 2>&1 || passer "$1 manque (paquet $2)"; }
besoin Xvfb xvfb
besoin xdotool xdotool
besoin xprop x11-utils
besoin xwininfo x11-utils
besoin xdpyinfo x11-utils
besoin dbus-daemon dbus
# Debian's own Python, where python3-gi puts its modules (not one of a user's own installs).
PYTHON=/usr/bin/python3
[ -x "$PYTHON" ] || passer "python3 manque (paquet python3)"
case "$WM" in
openbox) besoin openbox openbox; besoin tint2 tint2 ;;
xfwm4) besoin xfwm4 xfwm4 ;;
*) echo "gestionnaire de fenêtres inconnu : $WM" >&2; exit 2 ;;
esac
LANCEUR=/usr/libexec/at-spi-bus-launcher
[ -x "$LANCEUR" ] || passer "at-spi-bus-launcher manque (paquet at-spi2-core)"
"$PYTHON" -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' \
    2>/dev/null || passer "python3-gi et gir1.2-atspi-2.0 manquent"
[ -x "$BINAIRE" ] || { echo "programme introuvable : $BINAIRE" >&2; exit 2; }

TRAVAIL="$(mktemp -d)"
PIDS=()
finir() {
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
        kill "${PIDS[i]}" 2>/dev/null
    done
    for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null; done
    rm -rf "$TRAVAIL"
}
trap finir EXIT

# Other programs may start X servers at the same time: a server that lost the race for its
# display number is replaced by another one, on another number.
DISPLAY=""
for essai in 1 2 3 4 5; do
    rm -f "$TRAVAIL/display"
    exec 3>"$TRAVAIL/display"
    # -noreset: the check below closes the first connection, which would reset the server
    # and turn the window manager away while it does.
    Xvfb -displayfd 3 -screen 0 "${ECRAN}x24" -nolisten tcp -noreset >"$TRAVAIL/xvfb.log" 2>&1 &
    XVFB=$!
    exec 3>&-
    for _ in $(seq 200); do [ -s "$TRAVAIL/display" ] && break; sleep 0.05; done
    if [ -s "$TRAVAIL/display" ] && xdpyinfo -display ":$(head -n1 "$TRAVAIL/display")" \
        >/dev/null 2>&1 && kill -0 "$XVFB" 2>/dev/null; then
        PIDS+=("$XVFB")
        DISPLAY=":$(head -n1 "$TRAVAIL/display")"
        break
    fi
    kill "$XVFB" 2>/dev/null
    wait "$XVFB" 2>/dev/null
    sleep 0.$((RANDOM % 9 + 1))
done
[ -n "$DISPLAY" ] || { echo "Xvfb n'a pas démarré" >&2; cat "$TRAVAIL/xvfb.log"; exit 1; }
export DISPLAY
export XDG_RUNTIME_DIR="$TRAVAIL/run"
export XDG_CONFIG_HOME="$TRAVAIL/config"
export HOME="$TRAVAIL/home"
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$HOME"

dbus-daemon --session --fork --nopidfile --print-address=4 --print-pid=5 \
    4>"$TRAVAIL/bus" 5>"$TRAVAIL/bus.pid" || { echo "dbus-daemon n'a pas démarré" >&2; exit 1; }
PIDS+=("$(head -n1 "$TRAVAIL/bus.pid")")
export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$TRAVAIL/bus")"
"$LANCEUR" --launch-immediately >"$TRAVAIL/atspi.log" 2>&1 &
PIDS+=($!)

case "$WM" in
openbox)
    openbox --sm-disable >"$TRAVAIL/wm.log" 2>&1 &
    PIDS+=($!)
    ;;
xfwm4)
    xfwm4 --compositor=off --sm-client-disable >"$TRAVAIL/wm.log" 2>&1 &
    PIDS+=($!)
    ;;
esac
for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' ||
    { echo "$WM n'a pas démarré" >&2; cat "$TRAVAIL/wm.log"; exit 1; }
if [ "$WM" = openbox ]; then
    tint2 >"$TRAVAIL/tint2.log" 2>&1 &
    PIDS+=($!)
    # The taskbar's strut makes the work area smaller: wait for it.
    for _ in $(seq 100); do
        xprop -root _NET_WORKAREA | grep -qv "0, 0, ${ECRAN%x*}, ${ECRAN#*x}" && break
        sleep 0.05
    done
fi

export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export QT_ACCESSIBILITY=1
export NO_AT_BRIDGE=0
export LC_ALL=fr_FR.UTF-8 LANG=fr_FR.UTF-8
export BUREAU_WM="$WM" BUREAU_TRAVAIL="$TRAVAIL"
cd "$TRAVAIL"
"$PYTHON" "$SCRIPT" "$BINAIRE"
