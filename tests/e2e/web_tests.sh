#!/usr/bin/env bash
# The browser pages' tests: node's test runner over the catalog and the page rules, then the
# pages in Debian's Chromium against the Linux agent given as the argument.
# Usage: tests/e2e/web_tests.sh path/to/QuorvantileAgent [artifact folder]
# Prints "web unit: N passed, M failed" and "web browser: N passed, M failed" for summaries.
set -uo pipefail
# The simulated desktop, whatever DISPLAY says: these runs must not act on an X screen (the
# Wine scenarios' Xvfb, or a person's desktop).
export QV_DESKTOP=sim
root=$(cd "$(dirname "$0")/../.." && pwd)
agent_bin=${1:?usage: web_tests.sh path/to/QuorvantileAgent [artifact folder]}
artifacts=${2:-$root/build/web-artifacts}
cd "$root" || exit 1
status=0

counts() {  # counts LOG: the runner's closing pass/fail figures as one line
    local pass fail
    pass=$(grep -h '^# pass ' "$1" | tail -1 | awk '{print $3}')
    fail=$(grep -h '^# fail ' "$1" | tail -1 | awk '{print $3}')
    echo "${pass:-0} passed, ${fail:-?} failed"
}

unit_log=$(mktemp)
browser_log=$(mktemp)
trap 'rm -f "$unit_log" "$browser_log"' EXIT

node --test --test-reporter=tap tests/web/ 2>&1 | tee "$unit_log"
rc=${PIPESTATUS[0]}
((rc)) && status=1
unit_line="web unit: $(counts "$unit_log")"

missing=""
for package in playwright-core axe-core; do
    [[ -d $root/node_modules/$package ]] || missing+="${missing:+, }$package"
done
if [[ -n $missing ]]; then
    echo "$missing not installed: run scripts/bootstrap"
    browser_line="web browser: not run, $missing missing"
    status=1
else
    node --test-reporter=tap tests/e2e/editor_browser.mjs "$agent_bin" "$artifacts" 2>&1 |
        tee "$browser_log"
    rc=${PIPESTATUS[0]}
    ((rc)) && status=1
    browser_line="web browser: $(counts "$browser_log")"
fi

echo "$unit_line"
echo "$browser_line"
exit $status
