#!/usr/bin/env bash
# Pauses of the Windows executable under Wine, two builds side by side in one run: for each, the
# replay pacing on the X server's own clock (tests/x11/x11_pacing.sh with QV_PACING_WINE=1: 200
# moves 5, 10 and 20 ms apart) and the CPU a macro of 2 ms pauses costs while it plays (key
# presses and releases of F24, which no program here reacts to, 2 ms apart), as CPU time of the
# agent's process and of the wineserver over the run's wall time. Figures are printed, never
# asserted.
# Usage: bench/wine_pauses.sh BEFORE.exe AFTER.exe path/to/motion_recorder [actions]
# (motion_recorder comes from the Linux build: build/asan/tests/motion_recorder). Starts Xvfb
# and Wine itself (scripts/wine-env.sh) and listens on 127.0.0.1:8765: run it in a private
# network and mount namespace on a shared machine.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
before=$(realpath "$1")
after=$(realpath "$2")
recorder=$(realpath "$3")
actions=${4:-2500}
source "$root/scripts/wine-env.sh"
source "$root/tests/wine/scenario_lib.sh"
base=http://127.0.0.1:8765
work=$(mktemp -d)
passed=0 failed=0 why=
agent=
cleanup() {
    if [[ -n $agent ]] && running "$agent"; then kill "$agent" 2>/dev/null; wait "$agent"; fi
    qv_wine_stop
    rm -rf "$work"
}
trap cleanup EXIT
qv_wine_start || { echo "wine pauses: Xvfb and Wine did not start"; exit 1; }
ticks=$(getconf CLK_TCK)

mode_is() { curl -s -m 2 -H "X-Macro-Token: $token" "$base/api/status" | grep -q "\"mode\":\"$1\""; }
cpu_ticks() {  # user + system time of process $1 in clock ticks
    [[ -n $1 && -r /proc/$1/stat ]] || { echo "no process [$1]" >&2; echo 0; return 1; }
    awk '{print $14 + $15}' "/proc/$1/stat"
}
# The Linux process that runs the .exe: the child of the `timeout` that started it.
exe_process() { pgrep -P "$1" | head -1; }
wineserver_process() {
    local pid
    # wineserver or wineserver64, whichever the package runs; only this prefix's.
    for pid in $(pgrep wineserver); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" &&
            { echo "$pid"; return; }
    done
}

# CPU of one run of `actions` key actions 2 ms apart, on the build `$1`.
measure_cpu() {
    local exe=$1 token process server
    timeout -k 5 300 wine "$exe" --agent </dev/null >"$work/agent.log" 2>&1 &
    agent=$!
    poll 30 answers_health || { echo "the agent did not answer"; return 1; }
    token=$(curl -s "$base/api/boot" | sed -n 's/.*"token":"\([0-9a-f]\{64\}\)".*/\1/p')
    python3 - "$actions" >"$work/macro.json" <<'PY'
import json, sys
n = int(sys.argv[1])
# F24 (0x87): a key no keyboard here has and no program reacts to.
events = [{"type": "key_down" if i % 2 == 0 else "key_up", "key": 0x87,
           "delay_ms": 0 if i == 0 else 2} for i in range(n)]
print(json.dumps({"events": events}))
PY
    post /api/events "$(cat "$work/macro.json")"
    reply_is 200 '{"ok":true}' || { echo "macro refused: $why"; return 1; }
    process=$(exe_process "$agent")
    server=$(wineserver_process)
    local a0 s0 t0 a1 s1 t1
    a0=$(cpu_ticks "$process") s0=$(cpu_ticks "$server") t0=$(now_ms)
    post /api/play '{"repeat":1,"speed":1,"countdown":0,"continuous":false}'
    reply_is 200 '{"ok":true}' || { echo "play refused: $why"; return 1; }
    # One look every half second: the looks' own cost stays small against the run's.
    local looks
    for ((looks = 0; looks < 240; looks++)); do
        mode_is idle && break
        sleep 0.5
    done
    a1=$(cpu_ticks "$process") s1=$(cpu_ticks "$server") t1=$(now_ms)
    post /api/quit '{}'
    poll 20 ended "$agent"
    wait "$agent"
    agent=
    awk -v a=$((a1 - a0)) -v s=$((s1 - s0)) -v hz="$ticks" -v ms=$((t1 - t0)) -v n="$actions" \
        'BEGIN { printf "%d actions 2 ms apart in %d ms (planned %d): agent CPU %.1f %% of a core, wineserver %.1f %%",
                 n, ms, 2 * (n - 1), a / hz * 100000 / ms, s / hz * 100000 / ms }'
}

for build in before after; do
    exe=${!build}
    pacing=$(QV_PACING_WINE=1 QV_X11_DISPLAY="$DISPLAY" "$root/tests/x11/x11_pacing.sh" "$exe" \
        "$recorder" 2>&1 | grep '^wine pacing: ')
    cpu=$(measure_cpu "$exe")
    echo "wine pauses $build: ${pacing#wine pacing: }"
    echo "wine pauses $build: $cpu"
done
