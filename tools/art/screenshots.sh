#!/usr/bin/env bash
# Writes docs/screenshots/ pictures of the screens the art shows: the splash, character selection,
# the first cutscene, and every level at its start. Opens the game's window (under a private Xvfb
# when there is no display) once per picture.
#   usage: tools/art/screenshots.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
BIN="${1:-build}/torvane"
OUT=docs/screenshots
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
mkdir -p "$OUT"

window() {
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s '-screen 0 1280x720x24' "$BIN" "$@"
  else
    "$BIN" "$@"
  fi
}

shot() {  # name, scene, seconds, level, character
  local data="$TMP/$1"
  mkdir -p "$data"
  printf 'set-int SelectedLevel %s\nset-int CurrentCharacter %s\n' "$4" "$5" > "$TMP/$1.txt"
  "$BIN" --headless --data-dir "$data" --fresh --script "$TMP/$1.txt" > /dev/null
  window --data-dir "$data" --start-scene "$2" --seconds "$3" --screenshot "$OUT/$1.png" > /dev/null
  echo "screenshots: $OUT/$1.png"
}

shot splash Splash 0.5 0 0
shot character-selection CharacterSelection 1.5 0 0
shot cutscene-arrival MainGamePlay 3 0 0
for level in 3 4 5 6 7 8 9; do
  shot "level-$level-start" MainGamePlay 2.5 "$level" $((level % 2))
done
