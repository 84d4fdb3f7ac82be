# A Wine session for tests and the run command: a virtual display when there is no display to use,
# and a wineserver started ahead, so that no wine program hands its output pipe to Wine's services.
# Sourced, never run.

QM_XVFB_PID=
QM_OWN_WINESERVER=

qm_session_start() {
    if [ -z "${DISPLAY:-}" ] || [ "${QUILLMARK_XVFB:-}" = 1 ]; then
        local n=90
        while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
        Xvfb ":$n" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
        QM_XVFB_PID=$!
        export DISPLAY=":$n"
        for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    fi
    export LC_ALL=C.UTF-8
    # A server that is already running belongs to someone else: use it, and leave it running.
    if wineserver -p >/dev/null 2>&1; then
        QM_OWN_WINESERVER=1
    fi
    wine cmd /c exit >/dev/null 2>&1 </dev/null || true
}

qm_session_stop() {
    if [ -n "$QM_OWN_WINESERVER" ]; then
        wineserver -k >/dev/null 2>&1 || true
    fi
    if [ -n "$QM_XVFB_PID" ]; then
        kill "$QM_XVFB_PID" 2>/dev/null || true
        wait "$QM_XVFB_PID" 2>/dev/null || true
    fi
}
