#!/bin/sh
# Takes every screenshot in docs/screenshots with the real game under Xvfb (540x960):
# the welcome screen (and a check that its layout holds still while the banner loads),
# the panels (settings, pause, information, rating prompt, daily bonus, reward meter), a
# fling, the x-ray view, a won level, the weapons and attack powers, a gun still waiting
# after the pause panel closed, the molotov's floor fire and the flame thrower burning a
# body (on a normal and a boss level).
#
#   tools/shots/take.sh [BUILD_DIR] [OUT_DIR]     (defaults: build, docs/screenshots)
#
# Every shot starts from an empty data directory with a fixed seed, so the room, the
# powers offered and every throw are the same on each run. The taps are window pixels
# found by looking at the frames. The interface lays out above the banner's slot from
# the first frame, so a tap hits the same place at any frame; after a change to the
# interface layout or a room, look at the pictures again and move the taps if they miss.
# The layout check needs ImageMagick's compare (Debian package imagemagick).
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
out=${2:-$here/docs/screenshots}
game=$build/app/bonecrux
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$out"
command -v compare > /dev/null || { echo "take.sh: needs compare (apt-get install imagemagick)"; exit 1; }

# shot NAME FRAMES SCRIPT ARGS...: the picture of frame FRAMES, driven by SCRIPT (a file
# in the scratch directory), into OUT_DIR/NAME. A bot stopped before it won its levels
# exits 3: that is how its shots are taken.
shot() {
  name=$1 frames=$2 script=$3
  shift 3
  data=$(mktemp -d "$scratch/data.XXXXXX")
  rc=0
  xvfb-run -a -s "-screen 0 540x960x24" "$game" --data-dir "$data" --mute \
    --frames "$frames" --input-script "$scratch/$script" --screenshot "$out/$name" "$@" \
    > "$scratch/$name.log" 2>&1 || rc=$?
  if [ $rc -ne 0 ] && [ $rc -ne 3 ]; then
    cat "$scratch/$name.log"
    exit 1
  fi
  echo "$out/$name"
}

# script NAME LINES...: writes an input script, one argument a line.
script() {
  name=$1
  shift
  printf '%s\n' "$@" > "$scratch/$name"
}

script none.txt
# The start button, a tap at frame 30.
start='30 down 270 753'
start_up='32 up 270 753'

# ---- The welcome screen ---------------------------------------------------------------------
# Level 1 before the start at frames 40 (no banner yet), 100 (the banner shows) and 200
# (the banner replaced and shown again): the same layout in all three. Outside the
# breathing start button, the idling body with its bubble and the banner's strip, not a
# pixel may differ. The tutorial's hand glides across the room's middle band from the
# first second on (not yet at frame 40), so that band is left out with the button.
for f in 40 100 200; do shot "level1-welcome-$f.png" $f none.txt --seed 1; done
mv "$out/level1-welcome-200.png" "$out/level1-welcome.png"
for f in 40 100; do
  for pic in "$out/level1-welcome-$f.png" "$out/level1-welcome.png"; do
    convert "$pic" -fill black -draw "rectangle 225,600 315,770" \
      -draw "rectangle 0,530 539,815" -draw "rectangle 0,888 539,959" "$scratch/$(basename "$pic")"
  done
  moved=$(compare -metric AE "$scratch/level1-welcome-$f.png" "$scratch/level1-welcome.png" null: 2>&1 || true)
  [ "$moved" = "0" ] || { echo "take.sh: the welcome screen at frame $f differs from frame 200 in $moved pixels"; exit 1; }
done
echo "the welcome screen's layout is the same at frames 40, 100 and 200"

# ---- Panels -----------------------------------------------------------------------------
script gear.txt '30 down 105 75' '32 up 105 75'
shot settings-panel.png 60 gear.txt --seed 1
script info.txt '30 down 45 75' '32 up 45 75'
shot info-panel.png 60 info.txt --seed 1
# The fifth load asks for a rating.
shot rating-prompt.png 60 none.txt --seed 1 --pref sessionCount=int:4
# Day 3 of the ladder: days 1 and 2 claimed.
shot daily-bonus.png 200 none.txt --seed 1 --pref "day=string:2026-12-31 12:00:00" \
  --clock 2027-01-03T12:00:00
# The pause control during a level.
script pause.txt "$start" "$start_up" '90 down 270 47' '92 up 270 47'
shot pause-panel.png 120 pause.txt --seed 1

# ---- Play ---------------------------------------------------------------------------------
# Level 1: the body flung up and to the left, in mid-flight.
script fling.txt "$start" "$start_up" '80 down 270 690' '81-90 drag 270 690 160 540' \
  '91 up 160 540'
shot level1-fling.png 108 fling.txt --seed 1
# The bot plays level 1: its first hard hit in the x-ray view, the won level's loose
# pieces.
shot xray-midshot.png 150 none.txt --seed 1 --bot 1 --windowed
shot after-breaks.png 280 none.txt --seed 1 --bot 1 --windowed
# A fling to the right and one back up to the left win level 1: the reward meter swings
# (the panel fills in after the character's progress bar, so a little after the win).
script win.txt "$start" "$start_up" '80 down 270 690' '81-90 drag 270 690 420 630' \
  '91 up 420 630' '200 down 440 735' '201-210 drag 440 735 200 560' '211 up 200 560'
shot reward-meter.png 560 win.txt --seed 1

# ---- Attack powers ----------------------------------------------------------------------
# Level 5, seed 3: the attack panel offers ZAP and BURN.
script zap.txt '30 down 475 409' '32 up 475 409'
script burn.txt '30 down 475 519' '32 up 475 519'
shot attack-panel.png 60 none.txt --level 5 --seed 3
shot electrocution.png 62 zap.txt --level 5 --seed 3
shot burning-body.png 200 burn.txt --level 5 --seed 3

# ---- Weapons ----------------------------------------------------------------------------
# Start, open ARMS, close the NEW WEAPON! pages with NICE (a tap left over lands between
# the panel's columns), then scroll the panel: it opens at the top.
arms='80 down 465 678'
arms_up='82 up 465 678'
nice() {
  for f in "$@"; do printf '%s down 270 658\n%s up 270 658\n' "$f" $((f + 2)); done
}
# Level 12, seed 1, 2000 coins: the panel scrolled to the grenade, with the nuke and the
# molotov still locked; bought, it is thrown up on the right, arms on the middle platform
# as it flies past and goes off in the air, knocking the body away.
{ printf '%s\n' "$start" "$start_up" "$arms" "$arms_up"; nice 100 110 120 130
  printf '%s\n' '140 down 270 700' '141-160 drag 270 700 270 400' '161 up 270 400'; } \
  > "$scratch/panel.txt"
{ cat "$scratch/panel.txt"
  printf '%s\n' '200 down 117 563' '202 up 117 563' '230 down 520 350' '232 up 520 350'; } \
  > "$scratch/grenade.txt"
shot weapons-panel-locked.png 190 panel.txt --level 12 --seed 1 --pref _coins=int:2000
shot grenade-blast.png 270 grenade.txt --level 12 --seed 1 --pref _coins=int:2000
# Level 4, 500 coins: the pistol bought (60 coins) waits beside the body; the pause
# control, then RESUME: the pistol still waits and no coin more was paid.
{ printf '%s\n' "$start" "$start_up" "$arms" "$arms_up"; nice 100
  printf '%s\n' '140 down 117 363' '142 up 117 363' '180 down 270 47' '182 up 270 47' \
    '210 down 270 764' '212 up 270 764'; } > "$scratch/gun.txt"
shot gun-waiting-after-pause.png 240 gun.txt --level 4 --seed 1 --pref _coins=int:500
# Level 18, 2000 coins: the molotov, scrolled to and bought, thrown at the floor on the
# left: its fire burns on the room's floor.
{ printf '%s\n' "$start" "$start_up" "$arms" "$arms_up"; nice 100 110 120 130 140 150 160 170 180
  printf '%s\n' '200 down 270 760' '201-225 drag 270 760 270 250' '226 up 270 250' \
    '260 down 120 603' '262 up 120 603' '290 down 160 730' '292 up 160 730'; } > "$scratch/molotov.txt"
shot molotov-floor-fire.png 370 molotov.txt --level 18 --seed 1 --pref _coins=int:2000
# Level 20, 2000 coins, every weapon announced: the flame thrower, scrolled to and bought,
# held up left of the body from frame 240: its flame burns the body (frame 300). Level 26
# is a boss level: the burnt pieces have released their copies, and the body burns at the
# hips and on both legs (frame 340).
{ printf '%s\n' "$start" "$start_up" "$arms" "$arms_up"
  printf '%s\n' '140 down 270 800' '141-160 drag 270 800 270 200' '161 up 270 200' \
    '170 down 270 800' '171-190 drag 270 800 270 200' '191 up 270 200' \
    '200 down 117 753' '202 up 117 753'; } > "$scratch/flame-bought.txt"
{ cat "$scratch/flame-bought.txt"
  printf '%s\n' '240 down 90 520' '241-400 drag 90 520 110 470'; } > "$scratch/flame.txt"
{ cat "$scratch/flame-bought.txt"
  printf '%s\n' '240 down 70 560' '241-500 drag 70 560 90 520'; } > "$scratch/flame-boss.txt"
announced=_unlocked_Weapon=string:,0,1,2,3,4,5,6,7,8,9,10,11,12
shot flame-thrower.png 300 flame.txt --level 20 --seed 1 --pref _coins=int:2000 --pref "$announced"
shot flame-thrower-boss.png 340 flame-boss.txt --level 26 --seed 1 --pref _coins=int:2000 \
  --pref "$announced" --pref _isMasterLevelBOSS=int:1 --pref lastBonusPlayed=int:21 \
  --pref bossLevelIndex=int:0
