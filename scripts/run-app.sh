#!/usr/bin/env bash
# Starts the built app, under a virtual display when this machine has none.
set -euo pipefail
cd "$(dirname "$0")/.."
exec scripts/with-display.sh "$@"
