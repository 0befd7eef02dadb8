#!/usr/bin/env bash
# What the overlay costs the Linux agent in memory on a 1920x1080 Xvfb without a compositor: the
# agent's RSS idle, with the overlay open, and after it closed, over five open-close rounds.
# Usage: bench/x11_overlay_rss.sh path/to/QuorvantileAgent (a release build: the sanitizers'
# allocator keeps freed memory on purpose)
# QV_X11_DISPLAY picks the display number (default :89). The agent listens on 127.0.0.1:8765:
# run it where nothing else does (in a network namespace of its own on a shared machine).
set -uo pipefail
unset QV_DESKTOP
root=$(cd "$(dirname "$0")/.." && pwd)
here=$root/tests/x11
agent_bin=$(realpath "$1")
display=${QV_X11_DISPLAY:-:89}
xvfb_screen=1920x1080x24
# shellcheck source=../tests/x11/x11_lib.sh
source "$here/x11_lib.sh"
trap stop_processes EXIT

port_free || exit 1
start_xvfb || exit 1
start_agent || { echo "the agent did not start"; exit 1; }
rss() { awk '/^VmRSS/ {print $2}' "/proc/$agent/status"; }
drawn() {  # the overlay has been painted: the agent's RSS grew past the idle figure by 10 MB
    (($(rss) > idle + 10240))
}
post /api/events '{"events":[]}'
idle=$(rss)
echo "idle: $idle KiB"
for round in 1 2 3 4 5; do
    post /api/overlay '{}'
    poll 10 mode_is overlay || { echo "the overlay did not open"; exit 1; }
    poll 10 drawn
    open=$(rss)
    xdotool key Escape
    poll 10 mode_is idle || { echo "the overlay did not close"; exit 1; }
    closed=$(rss)
    echo "round $round: open $open KiB, closed $closed KiB ($(((closed - idle) / 1024)) MiB above idle)"
done
