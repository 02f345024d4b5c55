#!/usr/bin/env bash
# Runs the Neovim test on a fresh copy of the embedded descriptions.
#   run_nvim_test.sh PROGRAM SCRIPT TRANSCRIPT
set -euo pipefail
exe="$1"
script="$2"
transcript="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$exe" sources --out "$work" >/dev/null
# -u NONE -i NONE -n: no user configuration, no shada, no swap files.
SB_EXE="$exe" SB_DIR="$work" SB_TRANSCRIPT="$transcript" \
  timeout 120 nvim --headless -u NONE -i NONE -n -c "luafile $script"
