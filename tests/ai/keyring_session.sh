#!/bin/sh
# Runs the keychain tests of TEST_PROGRAM against a real Secret Service: meant
# to run inside dbus-run-session, with XDG_DATA_HOME and XDG_RUNTIME_DIR in a
# scratch folder. The keyring is unlocked with a throw-away password; the
# write and the read run as two processes, so the key must really be stored.
set -eu
program="$1"
printf 'lexmera-test-keyring' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
LEXMERA_KEYRING_SESSION=1 "$program" --gtest_filter='KeyringSession.WritesAKey'
LEXMERA_KEYRING_SESSION=1 "$program" --gtest_filter='KeyringSession.ReadsTheKeyInAnotherProcess'
