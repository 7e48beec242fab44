#!/usr/bin/env bash
# Runs a command with the environment the engine needs here: no sandbox as root (the engine
# refuses to start otherwise) and the offscreen platform when there is no display.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
exec "$@"
