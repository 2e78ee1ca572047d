#!/usr/bin/env bash
# Starts the built app, under a virtual display when this machine has none. Unless PV_API_BASE
# names an API server already, a local pvserver (beside the app in the build folder) serves the
# cloud tools on free loopback ports for as long as the app runs.
set -euo pipefail
cd "$(dirname "$0")/.."
app=$1

if [ -z "${PV_API_BASE:-}" ]; then
  pvserver="$(dirname "$app")/pvserver"
  data="${XDG_DATA_HOME:-$HOME/.local/share}/parvelo-pdf-server"
  mkdir -p -m 700 "$data"
  ready=$(mktemp)
  "$pvserver" serve --listen 127.0.0.1:0 --storage-listen 127.0.0.1:0 --data "$data" \
    >"$ready" 2>>"$data/pvserver.log" &
  server_pid=$!
  trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; rm -f "$ready"' EXIT
  # The server prints one line when it listens: "pvserver: api ORIGIN storage ORIGIN".
  for _ in $(seq 600); do
    grep -q '^pvserver: api ' "$ready" && break
    kill -0 "$server_pid" 2>/dev/null || { echo "pvserver did not start; see $data/pvserver.log" >&2; exit 1; }
    sleep 0.1
  done
  read -r _ _ api _ storage <"$ready" || true
  if [ -z "${storage:-}" ]; then
    echo "pvserver did not report its addresses; see $data/pvserver.log" >&2
    exit 1
  fi
  export PV_API_BASE="$api/api" PV_WEB_ORIGIN="$api" PV_STORAGE_HOST="${storage#http://}"
  echo "Cloud tools: pvserver at $api (data and log in $data)." >&2
  echo "Create an account at $api/signup or with: $pvserver user add EMAIL --data $data" >&2
  scripts/with-display.sh "$@"
else
  exec scripts/with-display.sh "$@"
fi
