#!/usr/bin/env bash
# Writes the docs/screenshots/ pictures a store page shows: the splash, the main menu, character
# selection, every bay at its level start, the arrival and dialogue cutscenes, a long-press
# close-up and the win dialog. Opens the game's window (under a private Xvfb when there is no
# display) once per picture; a scenario script sets the game up first where a picture needs it.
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

# The first lines of a level's walkthrough, up to and including the first line matching PATTERN.
walkthrough_to() {  # level, pattern
  local file="assets/walkthroughs/level$1.txt" n
  n=$(grep -n -m1 -- "$2" "$file" | cut -d: -f1)
  sed -n "1,${n}p" "$file"
}

shot() {  # name, scene, seconds, level, character[, set-up script]
  local data="$TMP/$1" setup=()
  mkdir -p "$data"
  printf 'set-int SelectedLevel %s\nset-int CurrentCharacter %s\n' "$4" "$5" > "$TMP/$1.txt"
  "$BIN" --headless --data-dir "$data" --fresh --script "$TMP/$1.txt" > /dev/null
  if [ -n "${6:-}" ]; then
    # The scene's first frames run before the script's first step, as after a scene change.
    { echo "wait 0.5"; cat "$6"; } > "$TMP/$1.setup.txt"
    setup=(--script "$TMP/$1.setup.txt")
  fi
  window --data-dir "$data" --start-scene "$2" "${setup[@]}" --seconds "$3" --screenshot "$OUT/$1.png" > /dev/null
  echo "screenshots: $OUT/$1.png"
}

# The client levels open on a cutscene: skip it to see the bay.
skip_cutscene() {
  printf 'click Canvas/CutsceneBars/SkipButton\nwait 1.1\n'
}

shot splash Splash 0.5 0 0
shot main-menu "Main Menu" 1.5 0 0
shot character-selection CharacterSelection 1.5 0 0
shot cutscene-arrival MainGamePlay 3 0 0
{ walkthrough_to 0 "click Canvas/PlayScreen/ClientButton"; echo "wait 1.2"; } > "$TMP/dialogue.txt"
shot cutscene-dialogue MainGamePlay 0.1 0 0 "$TMP/dialogue.txt"
for level in 0 1 2; do
  skip_cutscene > "$TMP/start$level.txt"
  shot "level-$level-start" MainGamePlay 0.5 "$level" $((level % 2)) "$TMP/start$level.txt"
done
for level in 3 4 5 6 7 8 9; do
  shot "level-$level-start" MainGamePlay 2.5 "$level" $((level % 2))
done
# The hold button filling while the mechanic works at the car (the rear suspension of level 8).
{ walkthrough_to 8 "^press Canvas/PlayScreen/LongInteractButton"; echo "wait 1.0"; } > "$TMP/hold.txt"
shot long-press MainGamePlay 0.05 8 0 "$TMP/hold.txt"
{ skip_cutscene; echo "call GameManager.LevelComplete"; echo "wait 1.0"; } > "$TMP/win.txt"
shot win-dialog MainGamePlay 0.1 0 0 "$TMP/win.txt"
