#!/usr/bin/env bash
# Runs every test suite: the C++ tests (ctest), the UI's Vitest suite and the end-to-end flows
# against the real app under a virtual display. Runs them all, then fails if any failed.
set -uo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
failed=()

echo "== C++ tests (ctest)"
ctest --test-dir "$build_dir" --output-on-failure || failed+=(ctest)

echo "== Hostile-input smoke pass (fuzz harness on its seeds)"
"$build_dir/engine/fuzz/pv_fuzz_open_render_text" engine/fuzz/seeds || failed+=(fuzz)

echo "== UI tests (vitest)"
(cd ui && npm test --silent) || failed+=(ui)

echo "== End-to-end flows (WebKitWebDriver)"
# The flows sign in and out: their tokens go to a throw-away keyring, never the user's own.
PV_APP="$PWD/$build_dir/parvelo-pdf" scripts/with-secret-service.sh --private \
  scripts/with-display.sh bash -c 'cd tests/e2e && node --test --test-concurrency=1 flows/' ||
  failed+=(e2e)

if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All test suites passed."
