#!/usr/bin/env bash
# A library planted where a download lands: a stand-in IPHLPAPI.DLL beside the installer in a
# Downloads folder, with Wine told to prefer a native IPHLPAPI over its own (iphlpapi=n,b), which
# is Windows' own order for a library outside KnownDLLs: the program's folder first. The
# stand-in (tests/wine/planted_library.c) leaves a mark file beside itself when a process loads
# it. The executable, started from Downloads as the installer, as --open and as the agent that
# serves a request (its peer check calls into IPHLPAPI), must never load it; the agent must still
# work, with the system's library.
# Usage: tests/wine/planted_library_scenarios.sh EXE PLANTED_DLL [EARLIER_EXE]
# EARLIER_EXE, a build from before the import was delay-loaded, shows that the scenario sees a
# loaded stand-in at all: for it the mark is expected.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=$(realpath "$1")
planted=$(realpath "$2")
earlier=${3:+$(realpath "$3")}
source "$root/scripts/wine-env.sh"
source "$root/tests/wine/scenario_lib.sh"

base=http://127.0.0.1:8765
work=$(mktemp -d)
started_here=0
passed=0
failed=0
why=
children=()  # ids of background processes started here, ended in finish()

finish() {
    trap - EXIT INT TERM
    local pid
    for pid in "${children[@]}"; do
        if kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null
            wait "$pid" 2>/dev/null
            fail "process $pid was still running at the end and had to be ended"
        fi
    done
    if ((started_here)); then qv_wine_stop; fi
    rm -rf "$work"
    echo "planted library scenarios: $passed passed, $failed failed"
    ((failed == 0))
}
end_with_finish

nothing_listens || abort "port 8765 is free before the agent starts" "$(port_holders)"
if [[ -z ${WINESERVER_STARTED:-} ]]; then
    started_here=1
    qv_wine_start || abort "Xvfb and the Wine prefix start"
fi

# Windows' search order for this one library; the others keep the prefix's settings.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;iphlpapi=n,b"
downloads=$work/Downloads
mark=$downloads/IPHLPAPI.DLL.loaded
mkdir -p "$downloads" "$work/bin"
# The browser that --open and the installer start is a fake first on PATH that only notes the URL.
printf '#!/bin/sh\necho "$@" >>"%s"\n' "$work/browser.log" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"

run_from_downloads() {  # run_from_downloads LOG PROGRAM ARGS...: in the background, id in $bg
    local log=$1
    shift
    pushd "$downloads" >/dev/null || return 1
    PATH="$work/bin:$PATH" timeout -k 5 120 wine "$@" </dev/null >"$log" 2>&1 &
    bg=$!
    children+=("$bg")
    popd >/dev/null || return 1
}
ends_with() {  # ends_with PID CODE SECONDS
    poll "$3" ended "$1" || {
        why="still running after $3 s"
        return 1
    }
    wait "$1"
    local rc=$?
    [[ $rc == "$2" ]] || why="exit code $rc"
    [[ $rc == "$2" ]]
}
no_mark() {  # the stand-in was not loaded since the last look
    [[ ! -e $mark ]] && return 0
    why="the planted IPHLPAPI.DLL was loaded by: $(tr -d '\r' <"$mark" | tr '\n' ';')"
    mv "$mark" "$mark.seen"
    return 1
}
marked() {
    [[ -e $mark ]] && return 0
    why="no mark: the planted IPHLPAPI.DLL was not loaded"
    return 1
}
plant() {  # plant PROGRAM: the program as Downloads/QuorvantileAgent.exe, the stand-in beside it
    cp "$1" "$downloads/QuorvantileAgent.exe" && cp "$planted" "$downloads/IPHLPAPI.DLL"
}

# --- the program as built ------------------------------------------------------------------------
check "the program and the stand-in are in Downloads" plant "$exe"

run_from_downloads "$work/open.log" "$downloads/QuorvantileAgent.exe" --open
check "--open from Downloads ends with exit code 0" ends_with "$bg" 0 60
check "--open opened the editor through the system's programs" \
    poll 10 grep -qs 'http://127.0.0.1:8765' "$work/browser.log"
check "--open did not load the planted IPHLPAPI.DLL" no_mark

run_from_downloads "$work/agent.log" "$downloads/QuorvantileAgent.exe" --agent
agent=$bg
check "the agent started from Downloads answers /api/health" poll 30 answers_health
token=$(curl -s -m 2 "$base/api/boot" | sed -n 's/.*"token":"\([0-9a-f]\{64\}\)".*/\1/p')
request -H "X-Macro-Token: $token" "$base/api/status"
# Every connection was judged by the peer check, which reads the TCP table through IPHLPAPI:
# an answer means the delayed import was resolved, and from the system's library.
check "the agent's peer check admitted us (status answers 200)" status_is 200 '"mode"'
post /api/quit '{}'
check "quit answers ok" reply_is 200 '{"ok":true}'
check "the agent ends with exit code 0" ends_with "$agent" 0 20
check "the agent did not load the planted IPHLPAPI.DLL" no_mark

# The installer: its question box comes up once it runs; Escape declines, and it ends quietly.
decline() {
    local win
    win=$(xdotool search --name 'Wine desktop' 2>/dev/null | head -1)
    [[ -n $win ]] || return 1
    xdotool windowfocus --sync "$win" 2>/dev/null
    xdotool key Escape
}
# A desktop host left without its window by an earlier program would take the box out of sight.
check "no windowless desktop is left over" poll 30 no_hidden_desktop
run_from_downloads "$work/install.log" "$downloads/QuorvantileAgent.exe"
installer=$bg
check "the installer's window comes up" poll 30 wine_desktop_up
# The box may take its keys only once drawn: Escape again until the installer has ended.
declined() { running "$installer" && decline; ended "$installer"; }
check "the installer, declined, ends" poll 30 declined
check "the declined installer's exit code is 0" ends_with "$installer" 0 5
check "the installer did not load the planted IPHLPAPI.DLL" no_mark

# --- an earlier build, with the load-time import ------------------------------------------------
if [[ -n $earlier ]]; then
    check "the earlier program and the stand-in are in Downloads" plant "$earlier"
    run_from_downloads "$work/open-earlier.log" "$downloads/QuorvantileAgent.exe" --open
    poll 60 ended "$bg"
    wait "$bg"
    echo "      the earlier --open ended with exit code $?"
    check "the earlier build loaded the planted IPHLPAPI.DLL (the scenario sees a plant)" marked
    [[ -e $mark ]] && echo "      loaded by: $(tr -d '\r' <"$mark" | tr '\n' ';')"
fi
