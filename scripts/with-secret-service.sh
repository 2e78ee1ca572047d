#!/usr/bin/env bash
# Runs a command where a Secret Service (the desktop's credential store) answers: the desktop's
# own when one is running, else a private gnome-keyring in a throw-away D-Bus session. The
# private keyring lives in a temporary folder, is unlocked with a random password and is gone
# when the command ends. With --private the private one is used even on a desktop, so tests never
# touch the user's own keyring.
set -euo pipefail

private=0
if [ "${1:-}" = --private ]; then
  private=1
  shift
fi

running_secret_service() {
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ] || return 1
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
    grep -q 'boolean true'
}

if [ -z "${PV_PRIVATE_SECRET_SERVICE:-}" ]; then
  if [ "$private" = 0 ] && running_secret_service; then
    exec "$@"
  fi
  # A bus of our own, so the keyring below is the only secret service the command can reach.
  export PV_PRIVATE_SECRET_SERVICE=starting
  exec dbus-run-session -- "$0" "$@"
fi

if [ "$PV_PRIVATE_SECRET_SERVICE" = starting ]; then
  keyring_home=$(mktemp -d "${TMPDIR:-/tmp}/pv-keyring-XXXXXX")
  trap 'rm -rf "$keyring_home"' EXIT
  # The daemon keeps its keyring and its control socket in the throw-away folder; --unlock makes
  # the login keyring there (the default collection) with the password read from standard input.
  head -c 24 /dev/urandom | base64 |
    XDG_DATA_HOME="$keyring_home" XDG_RUNTIME_DIR="$keyring_home" \
      gnome-keyring-daemon --unlock --components=secrets >/dev/null
  export PV_PRIVATE_SECRET_SERVICE=1
  "$@"
  exit $?
fi
exec "$@"
