# shellcheck shell=bash
# Source this file to run the Windows build under Wine on a virtual X display.
#   source scripts/wine-env.sh && qv_wine_start   ...   qv_wine_stop
# The prefix is made once per folder (about 15 s) and set up as the tests need it: a virtual
# desktop (so hooks and hotkeys see every X event) and fonts that draw Hangul.

QV_ROOT=${QV_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export WINEPREFIX=${WINEPREFIX:-$QV_ROOT/build/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY=${QV_DISPLAY:-:77}

# Every Wine call gets a time limit and never inherits our pipes: Wine helper processes keep a
# copy of them, which makes $(...) and | wait forever.
qv_wine() {
    timeout -k 5 "${QV_WINE_TIMEOUT:-60}" wine "$@" </dev/null
}

# Returns non-zero, with the reason on stderr, when the display or the prefix is not usable: a
# half-made prefix is not marked ready, so the next start makes it again.
qv_wine_start() {
    if ! xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
        # -noreset: otherwise the server re-centres the pointer whenever its last client leaves.
        Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
        QV_XVFB_PID=$!
        local deadline=$((SECONDS + 10))
        until xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; do
            if ((SECONDS >= deadline)) || ! kill -0 "$QV_XVFB_PID" 2>/dev/null; then
                echo "qv_wine_start: Xvfb did not come up on $DISPLAY" >&2
                return 1
            fi
            sleep 0.1
        done
    fi
    local fresh=0
    if [[ ! -f $WINEPREFIX/.qv-ready ]]; then
        fresh=1
        rm -rf "$WINEPREFIX"
        mkdir -p "$WINEPREFIX" || return 1
        if ! timeout -k 5 120 wine wineboot -i </dev/null >/dev/null 2>&1; then
            echo "qv_wine_start: wineboot -i failed for $WINEPREFIX" >&2
            return 1
        fi
        if ! timeout -k 5 60 wineserver -w; then
            echo "qv_wine_start: the wineserver of the new prefix did not end" >&2
            return 1
        fi
    fi
    # A wineserver that outlives single commands, detached from our pipes. Exit code 2 means one
    # already runs for this prefix (started by an earlier qv_wine_start); it is kept.
    timeout -k 5 20 wineserver -p 600 </dev/null >/dev/null 2>&1
    local server=$?
    if ((server != 0 && server != 2)); then
        echo "qv_wine_start: wineserver -p 600 failed with exit code $server" >&2
        return 1
    fi
    if ! qv_wine cmd /c exit 0 >/dev/null 2>&1; then
        echo "qv_wine_start: wine cannot run a program in $WINEPREFIX" >&2
        return 1
    fi
    if ((fresh)); then
        local reg='HKCU\Software\Wine' failed=0
        qv_wine reg add "$reg\\Explorer" /v Desktop /d Default /f >/dev/null 2>&1 || failed=1
        qv_wine reg add "$reg\\Explorer\\Desktops" /v Default /d 1920x1080 /f >/dev/null 2>&1 ||
            failed=1
        # The agent draws its own texts in "Malgun Gothic" (Korean, Japanese and Chinese) and
        # its marker numbers in "Segoe UI": one CJK face has every glyph of the four languages.
        qv_wine reg add "$reg\\Fonts\\Replacements" /v "Malgun Gothic" /d "Noto Sans CJK KR" /f \
            >/dev/null 2>&1 || failed=1
        local link='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
        for face in "Malgun Gothic" "Segoe UI" Tahoma "Microsoft Sans Serif"; do
            qv_wine reg add "$link" /v "$face" /t REG_MULTI_SZ \
                /d 'NanumGothic.ttf,NanumGothic\0NotoSansCJK-Regular.ttc,Noto Sans CJK KR' /f \
                >/dev/null 2>&1 || failed=1
        done
        if ((failed)); then
            echo "qv_wine_start: setting up the registry of $WINEPREFIX failed" >&2
            return 1
        fi
        touch "$WINEPREFIX/.qv-ready" || return 1
    fi
}

qv_wine_stop() {
    timeout -k 5 20 wineserver -k >/dev/null 2>&1 || true
    if [[ -n ${QV_XVFB_PID:-} ]]; then
        kill "$QV_XVFB_PID" 2>/dev/null || true
        wait "$QV_XVFB_PID" 2>/dev/null || true
        QV_XVFB_PID=
    fi
}
