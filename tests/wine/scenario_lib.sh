# shellcheck shell=bash
# What every Wine scenario script shares: PASS/FAIL counting, polls with deadlines, HTTP replies
# kept as status + exact body, process checks and the hotkey probe. The sourcing script sets
# `work` (a scratch folder), `base`, `token`, `probe` and `passed=0 failed=0 why=` first.

pass() {
    echo "PASS  $1"
    ((passed++))
}
fail() {  # fail NAME [DETAIL...]
    echo "FAIL  $1"
    shift
    local line
    for line in "$@"; do echo "      $line"; done
    ((failed++))
}
# A failure after which the remaining steps mean nothing: the script's own `finish` runs, then it
# exits. `end_with_finish` makes an interrupt abort and any exit run `finish`; call it once the
# script has defined `finish`.
abort() {  # abort NAME [DETAIL...]
    fail "$@"
    finish
    exit 1
}
end_with_finish() {
    trap 'abort "interrupted"' INT TERM
    trap 'finish' EXIT
}
check() {  # check NAME CONDITION-COMMAND...
    local name=$1
    shift
    why=
    if "$@"; then pass "$name"; else fail "$name" ${why:+"$why"}; fi
}

now_ms() { date +%s%3N; }

poll() {  # poll SECONDS COMMAND...: true as soon as COMMAND succeeds, false at the deadline
    local deadline=$(($(now_ms) + $1 * 1000))
    shift
    while :; do
        "$@" && return 0
        (($(now_ms) >= deadline)) && return 1
        sleep 0.1
    done
}

# --- HTTP: every reply is kept as status + exact body bytes ------------------------------------
code=
request() {  # request CURL-ARGS... URL
    rm -f "$work/body"
    code=$(curl -s -m 10 -o "$work/body" -w '%{http_code}' "$@")
    [[ -f $work/body ]] || : >"$work/body"
}
get() { request "$base$1"; }
post() {  # post PATH JSON
    request -H "X-Macro-Token: $token" -H 'Content-Type: application/json' --data-binary "$2" \
        "$base$1"
}
seen() { echo "got HTTP $code, body [$(head -c 300 "$work/body" | tr -d '\r')]"; }
reply_is() {  # reply_is STATUS BODY: the body is BODY and its line feed, nothing else
    if [[ $code == "$1" ]] && cmp -s "$work/body" <(printf '%s\n' "$2"); then return 0; fi
    why="expected HTTP $1, body [$2]; $(seen)"
    return 1
}
status_is() {  # status_is STATUS [EXTENDED-REGEX the body must match]
    if [[ $code == "$1" ]] && { [[ $# -lt 2 ]] || grep -Eq -- "$2" "$work/body"; }; then
        return 0
    fi
    why="expected HTTP $1${2:+ and a body matching $2}; $(seen)"
    return 1
}
empty_reply_is() {  # empty_reply_is STATUS
    [[ $code == "$1" && ! -s $work/body ]] && return 0
    why="expected HTTP $1 and no body; $(seen)"
    return 1
}
answers_health() { curl -s -m 1 -o /dev/null -f "$base/api/health"; }
port_holders() {  # the processes holding the port, for the FAIL details
    local pids
    pids=$(fuser -n tcp 8765 2>/dev/null | xargs | tr ' ' ',')
    [[ -n $pids ]] && ps -o pid=,args= -p "$pids"
}
nothing_listens() { ! timeout 5 bash -c 'exec 3<>/dev/tcp/127.0.0.1/8765' 2>/dev/null; }

# --- processes ----------------------------------------------------------------------------------
running() { kill -0 "$1" 2>/dev/null; }
ended() { ! running "$1"; }
stop_process() {  # stop_process PID: for what is still running at the end
    [[ -n $1 ]] && kill -0 "$1" 2>/dev/null && { kill "$1" 2>/dev/null; wait "$1" 2>/dev/null; }
}
# For a finish trap: asks the agent still running ($agent) to quit, and ends it when it does not.
quit_remaining_agent() {
    if [[ -n $agent ]] && kill -0 "$agent" 2>/dev/null; then
        post /api/quit '{}'
        poll 10 ended "$agent" || fail "the agent was still running at the end and had to be killed"
        stop_process "$agent"
    fi
}
show_log() {  # show_log FILE: a process's output, for the FAIL details
    [[ -s $1 ]] && sed 's/^/      | /' "$1" | tr -d '\r' | head -40
}

# --- the hotkey probe: 0 when it could register the key, 1 when another program holds it ---------
probe_rc=
vk_f7=118
vk_f8=119
key_is() {  # key_is VIRTUAL-KEY 0|1
    qv_wine "$probe" "$1" >"$work/probe.txt" 2>&1
    probe_rc=$?
    [[ $probe_rc == "$2" ]] && return 0
    why="hotkey probe for key $1: exit code $probe_rc (0 free, 1 held, 2 failed, 124 timed out)"
    return 1
}

# --- the virtual desktop ----------------------------------------------------------------------
# Console programs (reg.exe, the unit tests) get a desktop without a window. Its host lives on a
# few seconds after their end, and a program started meanwhile joins it, so its desktop never
# shows. True once no desktop host of this prefix runs without its window.
no_hidden_desktop() {
    xwininfo -root -tree 2>/dev/null | grep -q '"Default - Wine desktop"' && return 0
    local pid
    for pid in $(pgrep -f 'explorer.exe /desktop'); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" &&
            return 1
    done
    return 0
}
# Starts Xvfb and the Wine prefix unless the run that called this script already did
# (started_here tells the finish trap whose they are to stop), then waits for the one port: other
# agents may hold it for a while.
start_wine_here() {
    if [[ -z ${WINESERVER_STARTED:-} ]]; then
        qv_wine_start || abort "Wine starts"
        started_here=1
    fi
    poll 120 nothing_listens || abort "port 8765 is free" "$(port_holders)"
}
wine_desktop_up() { xwininfo -root -tree 2>/dev/null | grep -q '"Default - Wine desktop"'; }
# The virtual desktop with its window, before any program: the X input reaches Wine through it.
# $desktop is its process.
open_wine_desktop() {
    poll 30 no_hidden_desktop || abort "the windowless desktop of earlier console programs ends"
    timeout -k 5 300 wine explorer /desktop=Default,1920x1080 </dev/null >/dev/null 2>&1 &
    desktop=$!
    poll 30 wine_desktop_up ||
        abort "the Wine desktop window appears" "$(xwininfo -root -children 2>&1 | head -20)"
}
# Without a window manager the X keyboard focus stays where an earlier program left it, on a
# window that may be gone: given to the visible Wine desktop, the keys reach Wine, and its window
# in front, through it. Given before the windows of a step come up.
focus_wine_desktop() {
    local window
    window=$(xdotool search --name '^Default - Wine desktop$' 2>/dev/null | head -1)
    [[ -n $window ]] && timeout 10 xdotool windowfocus --sync "$window"
}
# True once no desktop host of this prefix runs at all, with a window or without: a program
# started while one lives joins its desktop, whatever the registry now says about the virtual
# desktop.
no_desktop_host() {
    local pid
    for pid in $(pgrep -f 'explorer.exe /desktop'); do
        # A host that ends while it is looked at has no environment left to read.
        { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" &&
            return 1
    done
    return 0
}
