#!/bin/sh
# Takes the screenshots in docs/screenshots that show the weapons and attack powers,
# with the real game under Xvfb (540x960): a grenade blast with the body knocked away,
# the electrocution flicker, the burn power's fire on the body, the attack panel on the
# welcome screen and the weapon panel's locked entries.
#
#   tools/shots/take.sh [BUILD_DIR] [OUT_DIR]     (defaults: build, docs/screenshots)
#
# Every shot starts from an empty data directory with a fixed seed, so the room, the
# powers offered and every throw are the same on each run. The taps are window pixels
# found by looking at the frames: after a change to the interface layout or a room,
# look at the pictures again and move the taps if they miss.
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
out=${2:-$here/docs/screenshots}
game=$build/app/bonecrux
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$out"

# shot NAME FRAMES SCRIPT ARGS...: the picture of frame FRAMES, driven by SCRIPT.
shot() {
  name=$1 frames=$2 script=$3
  shift 3
  data=$(mktemp -d "$scratch/data.XXXXXX")
  xvfb-run -a -s "-screen 0 540x960x24" "$game" --data-dir "$data" --mute \
    --frames "$frames" --input-script "$scratch/$script" --screenshot "$out/$name" "$@" \
    > "$scratch/$name.log" 2>&1 || { cat "$scratch/$name.log"; exit 1; }
  echo "$out/$name"
}

# Level 5, seed 3: the attack panel offers ZAP and BURN.
printf '' > "$scratch/none.txt"
printf '30 down 475 445\n32 up 475 445\n' > "$scratch/zap.txt"
printf '30 down 475 555\n32 up 475 555\n' > "$scratch/burn.txt"
shot attack-panel.png 60 none.txt --level 5 --seed 3
shot electrocution.png 62 zap.txt --level 5 --seed 3
shot burning-body.png 200 burn.txt --level 5 --seed 3

# Level 12, seed 1, 2000 coins: start, open ARMS, close the four NEW WEAPON! pages, scroll
# the panel to the grenade and buy it, then tap up on the right: the grenade arms on the
# middle platform as it flies past and blows up in the air beside the body.
cat > "$scratch/panel.txt" <<'SCRIPT'
30 down 270 825
32 up 270 825
80 down 465 678
82 up 465 678
100 down 270 676
102 up 270 676
110 down 270 676
112 up 270 676
120 down 270 676
122 up 270 676
130 down 270 676
132 up 270 676
140 down 270 700
141-160 drag 270 700 270 400
161 up 270 400
SCRIPT
cp "$scratch/panel.txt" "$scratch/grenade.txt"
cat >> "$scratch/grenade.txt" <<'SCRIPT'
200 down 117 563
202 up 117 563
230 down 520 350
232 up 520 350
SCRIPT
shot weapons-panel-locked.png 190 panel.txt --level 12 --seed 1 --pref _coins=int:2000
shot grenade-blast.png 270 grenade.txt --level 12 --seed 1 --pref _coins=int:2000
