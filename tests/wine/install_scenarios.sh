#!/usr/bin/env bash
# The installer's whole life cycle on the real QuorvantileAgent.exe under Wine + Xvfb: install,
# update with handover, removal through the remover copy, a declined install, and a program on
# the port that is not an agent.
# Usage: tests/wine/install_scenarios.sh [build/windows/QuorvantileAgent.exe]
#
# Message boxes are answered with real key presses (Return = OK/Yes, Escape = Cancel) once a
# screenshot shows that the box is up; each box is kept as a screenshot in $QV_SHOTS (default
# build/logs/install-shots). The browser start of the installer is seen through a fake xdg-open
# first on PATH. Every process started here has its exit code checked and is ended by its id.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=${1:-$root/build/windows/QuorvantileAgent.exe}
source "$root/scripts/wine-env.sh"
source "$root/tests/wine/scenario_lib.sh"

base=http://127.0.0.1:8765
version=17.6.0-rc6
shots=${QV_SHOTS:-$root/build/logs/install-shots}
work=$(mktemp -d)
started_here=0
passed=0
failed=0
why=
children=()  # ids of background processes started here, ended in finish()

stop_agents() {  # every agent this script started (through the installer) is asked to quit
    local token
    token=$(curl -s -m 2 "$base/api/boot" | sed -n 's/.*"token":"\([0-9a-f]\{64\}\)".*/\1/p')
    [[ -n $token ]] || return 0
    curl -s -m 2 -o /dev/null -H "X-Macro-Token: $token" -H 'Content-Type: application/json' \
        --data-binary '{}' "$base/api/quit"
    poll 10 nothing_listens
}

finish() {
    trap - EXIT INT TERM
    stop_agents
    local pid
    for pid in "${children[@]}"; do
        if kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null
            wait "$pid" 2>/dev/null
        fi
    done
    if ((started_here)); then qv_wine_stop; fi
    rm -rf "$work"
    echo "install scenarios: $passed passed, $failed failed"
    ((failed == 0))
}
end_with_finish

boot_version() { curl -s -m 2 "$base/api/boot" | sed -n 's/.*"version":"\([^"]*\)".*/\1/p'; }
answers_version() { [[ $(boot_version) == "$version" ]]; }
token_now() { curl -s -m 2 "$base/api/boot" | sed -n 's/.*"token":"\([0-9a-f]\{64\}\)".*/\1/p'; }

# --- Windows paths of the prefix ---------------------------------------------------------------
users=$WINEPREFIX/drive_c/users
local_dir() { compgen -G "$users/*/AppData/Local" | head -1; }
install_dir() { echo "$(local_dir)/Quorvantile"; }
remover_copy() { echo "$(local_dir)/QuorvantileMaintenance/QuorvantileRemove-17rc1.exe"; }
agents_installed() { compgen -G "$(install_dir)/QuorvantileAgent-*.exe" | wc -l; }

# --- registry ------------------------------------------------------------------------------------
reg_out=
reg_q() {  # reg_q KEY [reg query options...]: true when reg.exe answers 0; output in reg_out
    qv_wine reg query "$@" >"$work/reg.txt" 2>&1
    local rc=$?
    reg_out=$(tr -d '\r' <"$work/reg.txt")
    why="reg query $* -> exit code $rc [${reg_out//$'\n'/ }]"
    return $rc
}
reg_absent() { ! reg_q "$@" && [[ $reg_out == *"Unable to find"* ]]; }
reg_value_is() {  # reg_value_is KEY NAME|"" EXTENDED-REGEX-OF-DATA
    local key=$1 name=$2 pattern=$3
    if [[ -z $name ]]; then reg_q "$key" /ve || return 1; else reg_q "$key" /v "$name" || return 1; fi
    grep -Eq -- "REG_SZ +$pattern\$" <<<"$reg_out"
}
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
scheme_key='HKCU\Software\Classes\quorvantile'
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvantile'
install_key='HKCU\Software\Quorvantile'

# --- message boxes -------------------------------------------------------------------------------
# In the virtual desktop the boxes are drawn inside Wine's desktop window, not as X windows of
# their own, so a box is recognised by the screen changing from what it showed before it.
screen_shot() { import -display "$DISPLAY" -window root "$1" 2>/dev/null; }
pixels_differing() {  # pixels_differing A B: how many pixels differ ("" when compare fails)
    # ImageMagick writes large counts in exponent form (2.07e+06); awk reads both forms.
    compare -metric AE "$1" "$2" null: 2>&1 >/dev/null |
        awk '$1 ~ /^[0-9.]+(e[+-]?[0-9]+)?$/ { printf "%d", $1 }'
}
differs_from() {  # differs_from BASELINE: the screen now differs in more than 2000 pixels
    screen_shot "$work/now.png" || return 1
    local n
    n=$(pixels_differing "$1" "$work/now.png")
    [[ $n =~ ^[0-9]+$ ]] && ((n > 2000))
}
desktop_window() { xdotool search --name 'Wine desktop' 2>/dev/null | head -1; }
answer_box() {  # answer_box NAME KEY BASELINE: waits for a box, keeps its picture, presses KEY
    local name=$1 key=$2 baseline=$3
    if ! poll 30 differs_from "$baseline"; then
        why="no box appeared within 30 s"
        return 1
    fi
    sleep 0.5  # the box finishes drawing its text
    mkdir -p "$shots"
    screen_shot "$shots/$name.png"
    local win
    win=$(desktop_window)
    [[ -n $win ]] && xdotool windowfocus --sync "$win" 2>/dev/null
    xdotool key "$key"
    # Until the box has gone, the screen would pass for the next box.
    poll 10 unchanged_from "$baseline" || true
}
unchanged_from() {  # unchanged_from BASELINE
    screen_shot "$work/now.png" && same_screen "$1" "$work/now.png"
}
same_screen() {  # same_screen A B: not one pixel differs
    [[ $(pixels_differing "$1" "$2") == 0 ]]
}
desktop_painted() {  # the desktop window has drawn its background: the screen is no longer black
    screen_shot "$work/painted.png" || return 1
    local mean
    mean=$(convert "$work/painted.png" -format '%[fx:mean]' info: 2>/dev/null)
    awk -v m="$mean" 'BEGIN { exit !(m + 0 > 0.01) }'
}
settled() {  # settled FILE: two pictures half a second apart are equal; FILE is the last one
    screen_shot "$work/settle.png" || return 1
    sleep 0.5
    screen_shot "$1" || return 1
    same_screen "$work/settle.png" "$1"
}
fresh_baseline() {  # fresh_baseline FILE: the screen once it has stopped changing, without a box
    poll 15 settled "$1"
}

# --- programs ------------------------------------------------------------------------------------
start_bg() {  # start_bg LOGFILE PROGRAM ARGS...: runs under wine in the background; id in $bg
    local log=$1
    shift
    # The reg.exe checks of the step before are console programs: once the visible desktop has
    # closed, their windowless one lingers a few seconds, and a program started meanwhile shows
    # its boxes there, where nobody sees them.
    poll 30 no_hidden_desktop
    PATH="$work/bin:$PATH" timeout -k 5 240 wine "$@" </dev/null >"$log" 2>&1 &
    bg=$!
    children+=("$bg")
}
ends_with() {  # ends_with PID CODE SECONDS
    poll "$3" bash -c "! kill -0 $1 2>/dev/null" || {
        why="still running after $3 s"
        return 1
    }
    wait "$1"
    local rc=$?
    [[ $rc == "$2" ]] || {
        why="exit code $rc"
        return 1
    }
}

# === before anything ============================================================================
# The agent's port is shared with whoever else runs agents on this machine: wait until it is
# free rather than talk to someone else's agent.
poll 300 nothing_listens || abort "port 8765 is free" "something keeps listening on 8765"

if [[ -z ${WINESERVER_STARTED:-} ]]; then
    started_here=1
    qv_wine_start || abort "Xvfb and the Wine prefix start"
fi
# A desktop window from the start, so that the screen only changes when a box opens.
poll 30 no_hidden_desktop || abort "the windowless desktop of earlier console programs ends"
xdotool search --name 'Wine desktop' >/dev/null 2>&1 || {
    timeout -k 5 600 wine explorer /desktop=Default,1920x1080 </dev/null >/dev/null 2>&1 &
    children+=("$!")
}
poll 30 bash -c "xdotool search --name 'Wine desktop' >/dev/null 2>&1" ||
    abort "the Wine desktop window appears"
# A baseline taken while the new desktop window is still black would make its first paint pass
# for a message box.
poll 30 desktop_painted || abort "the Wine desktop draws its background"

mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
echo "\$@" >>"$work/browser.log"
EOF
chmod +x "$work/bin/xdg-open"

# Start from a user without any install.
rm -rf "$(install_dir)" "$(local_dir)/QuorvantileMaintenance"
for key in "$scheme_key" "$uninstall_key" "$install_key"; do
    qv_wine reg delete "$key" /f >/dev/null 2>&1
done
qv_wine reg delete "$run_key" /v QuorvantileAgent /f >/dev/null 2>&1
check "no install before the run" reg_absent "$install_key"
check "QuorvantileAgent.exe is a PE32+ GUI x86-64 executable" \
    bash -c "file '$exe' | grep -q 'PE32+ executable (GUI) x86-64'"

# === 1. install ===================================================================================
fresh_baseline "$work/base1.png"
start_bg "$work/install1.log" "$exe"
installer=$bg
check "the install question is answered with Return" answer_box 1-install-question Return \
    "$work/base1.png"
check "the installer ends with exit code 0" ends_with "$installer" 0 60
check "the new agent answers /api/boot with $version" poll 20 answers_version
check "one versioned executable in the install folder" test "$(agents_installed)" = 1
first=$(compgen -G "$(install_dir)/QuorvantileAgent-*.exe" | head -1)
check "its name is QuorvantileAgent-<16 hex>.exe" \
    bash -c "[[ '$(basename "$first")' =~ ^QuorvantileAgent-[0-9a-f]{16}\\.exe\$ ]]"
check "InstallPath names it" reg_value_is "$install_key" InstallPath \
    '.*\\Quorvantile\\QuorvantileAgent-[0-9a-f]{16}\.exe'
check "the Run value starts it as the agent" reg_value_is "$run_key" QuorvantileAgent \
    '".*\\Quorvantile\\QuorvantileAgent-[0-9a-f]{16}\.exe" --agent'
check "the scheme has its name" reg_value_is "$scheme_key" "" 'URL:Quor Vantile Launcher'
check "the scheme is a URL protocol" reg_q "$scheme_key" /v 'URL Protocol'
check "the scheme's command launches the agent" reg_value_is "$scheme_key\\shell\\open\\command" \
    "" '".*\\QuorvantileAgent-[0-9a-f]{16}\.exe" --launch "%1"'
check "uninstall DisplayName" reg_value_is "$uninstall_key" DisplayName 'Quor Vantile'
check "uninstall DisplayVersion" reg_value_is "$uninstall_key" DisplayVersion "$version"
check "uninstall Publisher" reg_value_is "$uninstall_key" Publisher 'Quor Vantile Project'
check "uninstall InstallLocation" reg_value_is "$uninstall_key" InstallLocation \
    '.*\\AppData\\Local\\Quorvantile'
check "uninstall UninstallString" reg_value_is "$uninstall_key" UninstallString \
    '".*\\AppData\\Local\\QuorvantileMaintenance\\QuorvantileRemove-17rc1\.exe"'
check "the remover copy exists" test -s "$(remover_copy)"
served=$work/served-remover.exe
curl -s -m 10 -o "$served" "$base/QuorvantileRemove.exe"
check "the copy is the remover the agent serves" cmp -s "$served" "$(remover_copy)"
check "the editor was opened in the browser" \
    poll 10 grep -q 'http://127.0.0.1:8765' "$work/browser.log"

# === 2. update with saved work ======================================================================
token=$(token_now)
post() { curl -s -m 5 -o /dev/null -w '%{http_code}' -H "X-Macro-Token: $token" \
    -H 'Content-Type: application/json' --data-binary "$2" "$base$1"; }
check "a macro is saved" test "$(post /api/events '{"events":[{"type":"click","x":11,"y":22,"button":"left"}]}')" = 200
check "a named macro is saved" test "$(post /api/profiles/save '{"name":"wine-macro"}')" = 200
fresh_baseline "$work/base2.png"
start_bg "$work/install2.log" "$exe"
installer=$bg
check "the update question is answered with Return" answer_box 2-update-question Return \
    "$work/base2.png"
check "the updating installer ends with exit code 0" ends_with "$installer" 0 90
check "a second versioned executable beside the first" test "$(agents_installed)" = 2
check "the first executable is still there" test -f "$first"
check "the new agent answers with $version" poll 20 answers_version
new_token=$(token_now)
check "the answering agent is a new one (the old one was handed over)" \
    test -n "$new_token" -a "$new_token" != "$token"
installpath_moved() {
    reg_q "$install_key" /v InstallPath || return 1
    grep -Eq 'QuorvantileAgent-[0-9a-f]{16}\.exe$' <<<"$reg_out" &&
        ! grep -q "$(basename "$first")" <<<"$reg_out"
}
check "InstallPath names the second executable" installpath_moved
token=$new_token
events=$(curl -s -m 5 -H "X-Macro-Token: $token" "$base/api/events")
check "the macro is still there" grep -q '"x":11' <<<"$events"
profiles=$(curl -s -m 5 -H "X-Macro-Token: $token" "$base/api/profiles")
check "the named macro is still there" grep -q 'wine-macro' <<<"$profiles"

# === 3. removal ======================================================================================
fresh_baseline "$work/base3.png"
start_bg "$work/remove.log" "$(remover_copy)"
remover=$bg
check "the removal question is answered with Yes (Return)" answer_box 3-remove-question Return \
    "$work/base3.png"
check "the agent has stopped" poll 15 nothing_listens
check "the success notice is closed" answer_box 3-remove-done Return "$work/base3.png"
check "the remover ends with exit code 0" ends_with "$remover" 0 30
check "the install folder is gone" test ! -e "$(install_dir)"
check "the Run value is gone" reg_absent "$run_key" /v QuorvantileAgent
check "the scheme key is gone" reg_absent "$scheme_key"
check "the uninstall key is gone" reg_absent "$uninstall_key"
check "Software\\Quorvantile is gone" reg_absent "$install_key"
check "the remover copy stays" test -s "$(remover_copy)"

# === 4. a declined install ===========================================================================
fresh_baseline "$work/base4.png"
start_bg "$work/install4.log" "$exe"
installer=$bg
check "the install question is answered with Escape (Cancel)" answer_box 4-declined Escape \
    "$work/base4.png"
check "the declined installer ends with exit code 0" ends_with "$installer" 0 30
no_box_for() {  # no_box_for SECONDS BASELINE: the screen stays as it was
    ! poll "$1" differs_from "$2"
}
check "no error box after Cancel" no_box_for 3 "$work/base4.png"
check "nothing installed" test ! -e "$(install_dir)"
check "nothing registered" reg_absent "$install_key"
check "nothing listens" nothing_listens

# === 5. a program on the port that is not an agent ===================================================
python3 -m http.server 8765 --bind 127.0.0.1 --directory "$work" >"$work/http.log" 2>&1 &
stranger=$!
children+=("$stranger")
listens() { ! nothing_listens; }
check "a plain web server holds 8765" poll 10 listens
fresh_baseline "$work/base5.png"
start_bg "$work/install5.log" "$exe"
installer=$bg
check "the install question is answered with Return" answer_box 5-question Return \
    "$work/base5.png"
check "the error box with the port-8765 advice shows and is closed" answer_box 5-port-advice \
    Return "$work/base5.png"
check "the installer ends with exit code 0" ends_with "$installer" 0 30
check "nothing installed" test "$(agents_installed)" = 0
kill "$stranger" 2>/dev/null
wait "$stranger" 2>/dev/null

# === 6. programs planted where a download lands ======================================================
# A reg.exe and a rundll32.exe that only write a line to a marker file, beside the installer (the
# Downloads folder), in the current folder of every program started here, beside the installed
# agent and beside the remover copy. Install, update, a start of the agent and the removal must
# each run the system's own programs: no marker may appear, and the system's programs must have
# done their work (the browser opened, the registry cleaned up).
markers=$work/markers.txt
downloads=$work/Downloads
current=$work/current
mkdir -p "$downloads" "$current"
cat >"$work/planted.c" <<'C'
#include <windows.h>
#include <stdio.h>
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR line, int show) {
    char self[MAX_PATH];
    GetModuleFileNameA(NULL, self, MAX_PATH);
    FILE* f = fopen(MARKER, "a");
    if (f) {
        fprintf(f, "%s ran: %s\n", self, GetCommandLineA());
        fclose(f);
    }
    return 0;
}
C
plant() {  # plant FOLDER: a planted reg.exe and rundll32.exe in FOLDER
    local name
    for name in reg rundll32; do cp "$work/planted.exe" "$1/$name.exe" || return 1; done
}
no_marker() {  # each step's failure names only what ran during that step
    [[ ! -e $markers ]] && return 0
    why="planted programs ran: $(tr -d '\r' <"$markers" | tr '\n' ';')"
    mv "$markers" "$markers.seen"
    return 1
}
check "the planted program builds" x86_64-w64-mingw32-gcc -O2 -mwindows \
    -DMARKER="\"Z:$markers\"" -o "$work/planted.exe" "$work/planted.c"
cp "$exe" "$downloads/QuorvantileAgent.exe"
plant "$downloads"
plant "$current"
rm -f "$work/browser.log"
start_in_current() {  # start_in_current LOGFILE PROGRAM ARGS...: start_bg with $current as folder
    pushd "$current" >/dev/null || return 1
    start_bg "$@"
    popd >/dev/null || return 1
}

fresh_baseline "$work/base6.png"
start_in_current "$work/install6.log" "$downloads/QuorvantileAgent.exe"
installer=$bg
check "planted: the install question is answered with Return" answer_box 6-install-question \
    Return "$work/base6.png"
check "planted: the installer ends with exit code 0" ends_with "$installer" 0 60
check "planted: the new agent answers with $version" poll 20 answers_version
check "planted: the system's rundll32.exe opened the editor" \
    poll 10 grep -q 'http://127.0.0.1:8765' "$work/browser.log"
check "planted: no marker after the install" no_marker

plant "$(install_dir)"
fresh_baseline "$work/base7.png"
start_in_current "$work/install7.log" "$downloads/QuorvantileAgent.exe"
installer=$bg
check "planted: the update question is answered with Return" answer_box 6-update-question \
    Return "$work/base7.png"
check "planted: the updating installer ends with exit code 0" ends_with "$installer" 0 90
check "planted: the updated agent answers with $version" poll 20 answers_version
check "planted: no marker after the update" no_marker

# The agent as the Run value or the URL scheme starts it: by its path, from some other folder.
installed=$(reg_q "$install_key" /v InstallPath && sed -n 's/.*REG_SZ *//p' <<<"$reg_out")
installed_linux=$(compgen -G "$(install_dir)/QuorvantileAgent-*.exe" | while read -r f; do
    [[ ${installed##*\\} == "$(basename "$f")" ]] && echo "$f"; done)
check "planted: the registered agent is on disk" test -f "$installed_linux"
stop_agents
check "planted: the agent was asked to quit" nothing_listens
start_in_current "$work/agent6.log" "$installed_linux" --agent
agent=$bg
check "planted: the agent started from another folder answers" poll 20 answers_version
autostart_on() {
    local t
    t=$(token_now)
    [[ -n $t ]] && curl -s -m 5 -H "X-Macro-Token: $t" "$base/api/status" | grep -q '"autostart":true'
}
check "planted: the agent read the autostart value through the system's reg.exe" autostart_on
check "planted: no marker after the agent's start" no_marker

plant "$(dirname "$(remover_copy)")"
fresh_baseline "$work/base8.png"
start_in_current "$work/remove6.log" "$(remover_copy)"
remover=$bg
check "planted: the removal question is answered with Yes" answer_box 6-remove-question Return \
    "$work/base8.png"
check "planted: the agent has stopped" poll 15 nothing_listens
check "planted: the agent started here ends" ends_with "$agent" 0 15
check "planted: the success notice is closed" answer_box 6-remove-done Return "$work/base8.png"
check "planted: the remover ends with exit code 0" ends_with "$remover" 0 30
check "planted: the system's reg.exe removed the Run value" reg_absent "$run_key" /v QuorvantileAgent
check "planted: the system's reg.exe removed the uninstall key" reg_absent "$uninstall_key"
check "planted: no marker after the removal" no_marker

echo "      screenshots of every box: $shots"
finish
