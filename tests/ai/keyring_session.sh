#!/bin/sh
# Runs the keychain tests of TEST_PROGRAM against a real Secret Service: meant
# to run inside dbus-run-session, with XDG_DATA_HOME and XDG_RUNTIME_DIR in a
# scratch folder. The keyring is unlocked with a throw-away password; the
# write and the read run as two processes, so the key must really be stored.
# The keyring daemon runs as this script's own child and is ended and waited
# for before the script ends: left to itself it would outlive the session and
# remove its socket folder from XDG_RUNTIME_DIR while the test removes the
# scratch folder, which then stays behind.
set -eu
program="$1"
printf 'lexmera-test-keyring' |
  gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null &
daemon=$!
trap 'kill "$daemon" 2>/dev/null; wait "$daemon" || true' EXIT
# The tests start once the daemon serves the Secret Service on the bus. The
# bound only catches a daemon that never does; a busy machine may take long.
started=$(date +%s)
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
  grep -q 'boolean true'; do
  if [ $(($(date +%s) - started)) -gt 60 ]; then
    echo "gnome-keyring-daemon did not serve the Secret Service within 60 s"
    exit 1
  fi
  sleep 0.05
done
LEXMERA_KEYRING_SESSION=1 "$program" --gtest_filter='KeyringSession.WritesAKey'
LEXMERA_KEYRING_SESSION=1 "$program" --gtest_filter='KeyringSession.ReadsTheKeyInAnotherProcess'
