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

qv_wine_start() {
    if ! xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
        Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
        QV_XVFB_PID=$!
        for _ in $(seq 50); do
            xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 && break
            sleep 0.1
        done
    fi
    local fresh=0
    if [[ ! -f $WINEPREFIX/.qv-ready ]]; then
        fresh=1
        rm -rf "$WINEPREFIX"
        mkdir -p "$WINEPREFIX"
        timeout -k 5 120 wine wineboot -i </dev/null >/dev/null 2>&1 || true
        timeout -k 5 60 wineserver -w || true
    fi
    # A wineserver that outlives single commands, detached from our pipes.
    timeout -k 5 20 wineserver -p 600 </dev/null >/dev/null 2>&1 || true
    qv_wine cmd /c exit 0 >/dev/null 2>&1 || true
    if ((fresh)); then
        local reg='HKCU\Software\Wine'
        qv_wine reg add "$reg\\Explorer" /v Desktop /d Default /f >/dev/null 2>&1
        qv_wine reg add "$reg\\Explorer\\Desktops" /v Default /d 1920x1080 /f >/dev/null 2>&1
        qv_wine reg add "$reg\\Fonts\\Replacements" /v "Malgun Gothic" /d NanumGothic /f \
            >/dev/null 2>&1
        local link='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
        for face in "Segoe UI" Tahoma "Microsoft Sans Serif"; do
            qv_wine reg add "$link" /v "$face" /t REG_MULTI_SZ \
                /d 'NanumGothic.ttf,NanumGothic\0NotoSansCJK-Regular.ttc,Noto Sans CJK KR' /f \
                >/dev/null 2>&1
        done
        touch "$WINEPREFIX/.qv-ready"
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
