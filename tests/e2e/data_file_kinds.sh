#!/usr/bin/env bash
# The real Linux agent with something other than a regular file at the name of one of its data
# files (a FIFO, a link to /dev/zero, a folder): each time it starts, serves and ends on SIGTERM
# with exit code 0. And its single-instance lock: never in the shared /tmp, and a lock that cannot
# be taken ends the start with exit code 1 and the reason on standard error.
# Usage: tests/e2e/data_file_kinds.sh path/to/QuorvantileAgent
set -uo pipefail
# The simulated desktop, whatever DISPLAY says: these runs must not act on an X screen.
export QV_DESKTOP=sim
unset XDG_RUNTIME_DIR QV_SIM_REGISTRY
agent_bin=$1
work=$(mktemp -d)
base=http://127.0.0.1:8765
failed=0
agent=
log=
run=0

fail() { echo "FAIL: $*"; failed=1; }

# A fresh home for each run: its data folder, its configuration folder, its registry.
fresh_home() {
    run=$((run + 1))
    home=$work/run-$run
    export LOCALAPPDATA=$home/local XDG_CONFIG_HOME=$home/config
    data=$LOCALAPPDATA/Quorvantile
    mkdir -p "$data/profiles" "$XDG_CONFIG_HOME/Quorvantile" "$XDG_CONFIG_HOME/quorvantile-sim"
    log=$home/agent.log
}

start_agent() {  # start_agent WHAT
    "$agent_bin" --agent >"$log" 2>&1 &
    agent=$!
    for _ in $(seq 100); do
        curl -s -m 1 $base/api/health >/dev/null 2>&1 && return 0
        kill -0 "$agent" 2>/dev/null || break
        sleep 0.05
    done
    fail "$1: the agent did not answer"
    return 1
}

# SIGTERM, then the agent must end by itself within 10 s with exit code 0 and a clean log.
stop_agent() {  # stop_agent WHAT
    local rc
    kill -TERM "$agent" 2>/dev/null
    for _ in $(seq 100); do
        kill -0 "$agent" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$agent" 2>/dev/null; then
        fail "$1: still running 10 s after SIGTERM; killed"
        kill -KILL "$agent" 2>/dev/null
    fi
    wait "$agent"
    rc=$?
    agent=
    [[ $rc == 0 ]] || fail "$1: exit code $rc after SIGTERM"
    if grep -qE 'ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer|WARNING: ThreadSanitizer' \
        "$log"; then
        fail "$1: sanitizer report in the agent's output"
    fi
}

cleanup() {
    if [[ -n $agent ]]; then
        kill -KILL "$agent" 2>/dev/null
        wait "$agent" 2>/dev/null
    fi
    # Anything still waiting on a FIFO of ours is let go before the folder goes.
    find "$work" -type p -exec sh -c 'timeout 1 sh -c ": >\"$1\"" 2>/dev/null' _ {} \; 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

if curl -s -m 1 $base/api/health >/dev/null 2>&1 ||
    timeout 5 bash -c 'exec 3<>/dev/tcp/127.0.0.1/8765' 2>/dev/null; then
    echo "port 8765 is already taken; stop the other agent first"
    exit 1
fi

# What is put where, relative to the run's home; each makes one run.
cases=(
    "fifo local/Quorvantile/workspace.json"
    "fifo local/Quorvantile/workspace.json.bak"
    "fifo local/Quorvantile/shortcut-config.json"
    "fifo config/Quorvantile/language.json"
    "fifo config/quorvantile-sim/registry.json"
    "fifo local/Quorvantile/profiles/$(printf 'a%.0s' {1..64}).json"
    "zero local/Quorvantile/workspace.json"
    "folder local/Quorvantile/workspace.json"
)
for entry in "${cases[@]}"; do
    kind=${entry%% *}
    name=${entry#* }
    what="$kind at $name"
    fresh_home
    case $kind in
        fifo) mkfifo "$home/$name" ;;
        zero) ln -s /dev/zero "$home/$name" ;;
        folder) mkdir -p "$home/$name/inside" ;;
    esac
    start_agent "$what" || { stop_agent "$what"; continue; }
    token=$(curl -s -m 5 $base/api/boot | sed -n 's/.*"token":"\([0-9a-f]\{64\}\)".*/\1/p')
    [[ ${#token} -eq 64 ]] || fail "$what: no token from /api/boot"
    # The list of saved macros reads every file of the folder: each request is answered.
    for i in $(seq 20); do
        code=$(curl -s -m 5 -o /dev/null -w '%{http_code}' \
            -H "X-Macro-Token: $token" $base/api/profiles)
        [[ $code == 200 ]] || { fail "$what: GET /api/profiles $i answered $code"; break; }
    done
    code=$(curl -s -m 5 -o /dev/null -w '%{http_code}' $base/api/status)
    [[ $code == 200 ]] || fail "$what: GET /api/status answered $code"
    stop_agent "$what"
    # Whatever was there is still there, as it was.
    case $kind in
        fifo) [[ -p $home/$name ]] || fail "$what: the FIFO is gone" ;;
        zero) [[ -L $home/$name && $(readlink "$home/$name") == /dev/zero ]] || fail "$what: the link is gone" ;;
        folder) [[ -d $home/$name/inside ]] || fail "$what: the folder is gone" ;;
    esac
done

# The lock of an earlier agent in the shared /tmp, held by another account, keeps nobody out.
fresh_home
shared=/tmp/Local_QuorvantileAgentSingleV2-$(id -u).lock
if [[ $(id -u) == 0 ]] && id nobody >/dev/null 2>&1; then
    rm -f "$shared"
    runuser -u nobody -- flock "$shared" sleep 30 2>/dev/null &
    holder=$!
    for _ in $(seq 50); do [[ -e $shared ]] && break; sleep 0.1; done
    if start_agent "a lock in /tmp held by another account"; then
        [[ -e $data/Local_QuorvantileAgentSingleV2-$(id -u).lock ]] ||
            fail "the lock file is not in the data folder"
    fi
    stop_agent "a lock in /tmp held by another account"
    kill "$holder" 2>/dev/null
    wait "$holder" 2>/dev/null
    rm -f "$shared"
else
    echo "skipped: the /tmp lock of another account needs root and the account nobody"
fi

# A lock that cannot be taken (here a folder at its name) ends the start with its reason.
fresh_home
mkdir -p "$data/Local_QuorvantileAgentSingleV2-$(id -u).lock"
timeout 20 "$agent_bin" --agent >"$log" 2>&1
rc=$?
[[ $rc == 1 ]] || fail "an unusable lock: exit code $rc, expected 1"
grep -q "^QuorvantileAgent: single-instance lock $data/Local_QuorvantileAgentSingleV2-$(id -u).lock: Is a directory$" "$log" ||
    fail "an unusable lock: no reason on standard error: $(head -c 500 "$log")"

# Two agents of one user: the second leaves quietly with exit code 0, the first keeps serving.
fresh_home
if start_agent "the first of two agents"; then
    timeout 20 "$agent_bin" --agent >"$home/second.log" 2>&1
    rc=$?
    [[ $rc == 0 ]] || fail "the second agent: exit code $rc, expected 0"
    code=$(curl -s -m 5 -o /dev/null -w '%{http_code}' $base/api/health)
    [[ $code == 200 ]] || fail "the first agent after the second: health answered $code"
fi
stop_agent "the first of two agents"

if ((failed)); then
    for f in "$work"/run-*/agent.log; do
        echo "---- $f"
        head -c 4000 "$f"
    done
    exit 1
fi
echo "data file kinds: all cases passed"
