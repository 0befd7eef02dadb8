#!/usr/bin/env bash
# How often an idle recording wakes the Linux agent: context switches of all its threads over
# 10 s of a recording with no input, on Xvfb, and over 10 s idle for comparison.
# Usage: bench/x11_idle_recording.sh path/to/QuorvantileAgent
# QV_X11_DISPLAY picks the display number (default :88). The agent listens on 127.0.0.1:8765:
# run it where nothing else does (in a network namespace of its own on a shared machine).
set -uo pipefail
unset QV_DESKTOP
root=$(cd "$(dirname "$0")/.." && pwd)
here=$root/tests/x11
agent_bin=$(realpath "$1")
display=${QV_X11_DISPLAY:-:88}
# shellcheck source=../tests/x11/x11_lib.sh
source "$here/x11_lib.sh"
trap stop_processes EXIT

port_free || exit 1
start_xvfb || exit 1
start_agent || { echo "the agent did not start"; exit 1; }
switches() {
    cat /proc/"$agent"/task/*/status | awk '/ctxt_switches/ {n += $2} END {print n}'
}
over() {  # over LABEL: context switches per second over 10 s
    local before after
    before=$(switches)
    sleep 10
    after=$(switches)
    echo "$1: $(((after - before) / 10)) context switches a second"
}
over "idle"
post /api/record '{}'
poll 5 mode_is recording || { echo "the recording did not start"; exit 1; }
over "recording with no input"
post /api/stop '{}'
