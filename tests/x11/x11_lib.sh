# shellcheck shell=bash
# What the X11 scripts share: a scratch folder and data folders of their own, the counting and
# polling of the Wine scenarios (scenario_lib.sh), an Xvfb, and the agent started, asked for
# its token and quit through its API. The sourcing script sets `here` (its folder), `agent_bin`
# and `display` first, and may set `agent_launcher` (a command the agent is run through, e.g.
# wine). It defines its own `cleanup`, which calls `stop_processes` for what is started here.
# fontconfig's caches live as long as the process: not a leak of ours (asan builds).
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
work=$(mktemp -d)
export LOCALAPPDATA=$work/local XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
base=http://127.0.0.1:8765
token=
passed=0 failed=0 why=
# shellcheck source=../wine/scenario_lib.sh
source "$here/../wine/scenario_lib.sh"

xvfb= agent= agent_log=

stop_processes() {  # the agent and the Xvfb started here, and the scratch folder
    [[ -n $agent ]] && kill -TERM "$agent" 2>/dev/null && wait "$agent"
    [[ -n $xvfb ]] && kill -TERM "$xvfb" 2>/dev/null && wait "$xvfb"
    rm -rf "$work"
}

port_free() {
    if curl -s -m 1 -o /dev/null "$base/api/health"; then
        echo "port 8765 is already taken; run this where no other agent listens"
        return 1
    fi
}

start_xvfb() {  # an Xvfb on $display (of size $xvfb_screen, 1280x800x24 unless set), or an error
    Xvfb "$display" -screen 0 "${xvfb_screen:-1280x800x24}" -noreset -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    export DISPLAY=$display
    if ! poll 20 xdpyinfo >/dev/null 2>&1; then
        echo "Xvfb $display did not start"
        show_log "$work/xvfb.log"
        return 1
    fi
}

start_agent() {
    agent_log=$work/agent.log
    "${agent_launcher[@]}" "$agent_bin" --agent </dev/null >"$agent_log" 2>&1 &
    agent=$!
    poll 20 answers_health || return 1
    token=$(curl -s "$base/api/boot" | sed -n 's/.*"token":"\([0-9a-f]\{64\}\)".*/\1/p')
    [[ ${#token} -eq 64 ]]
}
stop_agent() {  # stops the agent and checks that it ended by itself with exit code 0
    local rc
    post /api/quit '{}'
    poll 10 ended "$agent"
    if running "$agent"; then kill -KILL "$agent"; fi
    wait "$agent"
    rc=$?
    agent=
    [[ $rc -eq 0 ]] || { why="exit code $rc"; return 1; }
}
mode_is() { curl -s "$base/api/status" | grep -q "\"mode\":\"$1\""; }
# The scripts that drive a probe program (`probe`, its path) keep the ones running in `probes`,
# for their cleanup.
start_probe() {  # start_probe OUTPUT ARGS...: waits for the probe's "ready"
    local out=$1
    shift
    "$probe" "$@" >"$out" 2>&1 &
    probes+=($!)
    poll 10 grep -qx ready "$out"
}
end_probe() {  # ends the last probe; it must end with 0
    local pid=${probes[-1]} rc
    unset 'probes[-1]'
    kill -TERM "$pid"
    wait "$pid"
    rc=$?
    [[ $rc -eq 0 ]] || { why="probe exit code $rc"; return 1; }
}
