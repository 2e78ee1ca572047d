#!/usr/bin/env bash
# Runs a command with an X display (the current one, else a private Xvfb started for it) and a
# Secret Service for the sign-in token (the desktop's own, else a private throw-away keyring).
set -euo pipefail
if [ -z "${PV_PRIVATE_SECRET_SERVICE:-}" ] && [ -z "${PV_SECRET_SERVICE_CHECKED:-}" ]; then
  export PV_SECRET_SERVICE_CHECKED=1
  exec "$(dirname "$0")/with-secret-service.sh" "$0" "$@"
fi
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi
echo "No display found: running under a virtual display (Xvfb)." >&2
exec xvfb-run -a -s "-screen 0 1600x1000x24" "$@"
