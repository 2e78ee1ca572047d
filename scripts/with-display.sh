#!/usr/bin/env bash
# Runs a command with an X display: the current one, else a private Xvfb started for it.
set -euo pipefail
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi
echo "No display found: running under a virtual display (Xvfb)." >&2
exec xvfb-run -a -s "-screen 0 1600x1000x24" "$@"
