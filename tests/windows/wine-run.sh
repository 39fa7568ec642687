#!/bin/sh
# Runs a Windows program under Wine, quietly and in a prefix of its own, so that
# nothing touches ~/.wine. The program's exit status is passed on.
#   ROACHLIFE_WINEPREFIX  the prefix to use (default: build/windows/wine-prefix)
set -e
here=$(cd "$(dirname "$0")" && pwd)
: "${ROACHLIFE_WINEPREFIX:=$here/../../build/windows/wine-prefix}"
mkdir -p "$ROACHLIFE_WINEPREFIX"
WINEPREFIX=$(cd "$ROACHLIFE_WINEPREFIX" && pwd)
export WINEPREFIX
export WINEDEBUG=-all
# No Mono, no Gecko: the prefix serves console programs only, and is made faster so.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

# The first start makes the prefix, which takes seconds and reports on stderr what a
# prefix without 32-bit Wine lacks; that is done once, aside, and one run at a time.
if [ ! -f "$WINEPREFIX/.update-timestamp" ]; then
    make_prefix() {
        [ -f "$WINEPREFIX/.update-timestamp" ] && return
        wine wineboot --init >/dev/null 2>&1 || true
        # wineboot leaves setup work going on; programs started meanwhile are slow.
        wineserver -w || true
    }
    if command -v flock >/dev/null 2>&1; then
        (flock 9 && make_prefix) 9>"$WINEPREFIX.lock"
    else
        make_prefix
    fi
fi
exec wine "$@"
