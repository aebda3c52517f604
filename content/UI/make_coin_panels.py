#!/usr/bin/env python3
"""Writes the panels that pay coins: the flying coin (Coin.json), the daily bonus
(DailyBonusPanel.json), the reward meter inside LevelCompletePanel.json, and the coin
flight and buttons of the rating prompt (the character shop's are
make_character_panel.py's). Edit this script and
run it again rather than editing those parts of the JSON by hand.

The collectors (the coin counter's icon in the HUD) live in another document, so the
game scene points each panel's coin flight at them (Scenes/Game.json).
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import gen_common as gen  # noqa: E402
from gen_common import INK, call, image, obj, rect, shadow, stretch  # noqa: E402

CARD = "#FFF6E8"
GOLD = "#FFC83D"
GOLD_DEEP = "#B36B00"
PALE_GOLD = "#FFE89A"
GREEN = "#3CCB6A"
ORANGE = "#FF8A2B"
PURPLE = "#8A5CF6"
GREY = "#B9B2C8"
# The seven zones of the meter, label 0 at the +maxAngle end (the left), with the
# angles (degrees) between which each one lies and its multiplier.
METER_ANGLE = 50
ZONES = [(31, METER_ANGLE, 2), (18, 31, 3), (6, 18, 4), (-7, 6, 5), (-20, -7, 4), (-31, -20, 3),
         (-METER_ANGLE, -31, 2)]
ZONE_COLORS = {2: "#8A5CF6", 3: "#3C8CF0", 4: "#3CCB6A", 5: "#FF8A2B"}


def text(s, size, color=INK, align=1, outline=False, fit=True):
    return gen.text(s, size, color, align, outline=3 if outline else 0, drop=outline,
                    fit=16 if fit else None)


def ad_wait():
    """Greys a rewarded-ad button and says LOADING while no ad is ready."""
    return {"type": "RewardedAdButton", "fields": {}}


def button(name, color, pos, size, behaviour, children, active=True):
    return obj(name, [rect(pos=pos, size=size), image(color, "Pill", True, True), shadow(-10),
                      {"type": "Button", "fields": {}}] + behaviour, [
        obj("Shine", [rect((0, 1), (1, 1), (0.5, 1), (0, -10), (-40, size[1] * 0.38)),
                      image("#FFFFFF40", "Pill", False, True)]),
    ] + children, active=active)


def label(name, s, size, pos, box, color="#FFFFFF", align=1, outline=True):
    return obj(name, [rect(pos=pos, size=box), text(s, size, color, align, outline)])


def coin_icon(name, pos, size):
    """The counter's coin: a gold disc with a pale ring and the sign."""
    ring = round(size * 0.66)
    return obj(name, [rect(pos=pos, size=(size, size)), image(GOLD, "Circle"),
                      shadow(-4, "#B0700099")], [
        obj("Inner", [rect(size=(ring, ring)), image(PALE_GOLD, "Ring")]),
        obj("Sign", [rect(size=(ring, ring)), text("$", round(size * 0.6), GOLD_DEEP, 1, False, False)]),
    ])


def ad_badge(pos):
    return obj("AdBadge", [rect(pos=pos, size=(86, 58)), image("#FFFFFF", "Pill", False, True)], [
        label("Label", "AD", 34, (0, 0), (80, 54), ORANGE, 1, False)])


def flight_parent():
    """The rectangle the flying coins live under: the panel's centre."""
    return obj("CoinFlight", [rect(size=(10, 10))])


def coin_flight(fields=None):
    f = {"gemTemplate": {"asset": "UI/Coin"}, "_gemparent": {"ref": "CoinFlight"}}
    f.update(fields or {})
    return {"type": "GemMagnetEffect", "fields": f}


# ---- The flying coin -----------------------------------------------------------------------
# Its local scale is its resting size: a coin 0.9 units wide at scale 100 is 90 canvas
# units, the counter icon's size. The gem flight sets the scale to 100 and down.
def coin_template():
    return {
        "_note": "One flying coin (GemMagnetEffect); written by make_coin_panels.py.",
        "name": "FlyingCoin", "layer": 5, "scale": [100, 100, 100],
        "components": [rect(size=(0.9, 0.9)), image(GOLD, "Circle")],
        "children": [
            obj("Rim", [stretch(), image("#E0A21F", "Ring")]),
            obj("Inner", [rect((0.2, 0.2), (0.8, 0.8)), image(PALE_GOLD, "Ring")]),
            obj("Glint", [rect(pos=(-0.18, 0.18), size=(0.18, 0.18)), image("#FFFFFFCC", "Circle")]),
        ],
    }


# ---- Daily bonus ------------------------------------------------------------------------------
GIFTS = [125, 250, 500, 750, 1000, 1500, 2500]
SLOT = (270, 280)


def day_slot(day, pos, size):
    """A day: its own image is the highlight (on for today), child 0 the card and
    child 1 the "claimed" mark."""
    w, h = size
    wide = w > SLOT[0]
    coin = 96 if wide else 84
    card_children = [
        label("Day", f"DAY {day}", 44, (0, h / 2 - 56), (w - 40, 60), INK, 1, False),
        coin_icon("Coin", (-110 if wide else 0, -12 if wide else 6), coin),
        label("Coins", f"{GIFTS[day - 1]:,}", 50 if wide else 44,
              (60 if wide else 0, -12 if wide else -h / 2 + 48), (300 if wide else w - 30, 64),
              GOLD_DEEP, 1, False),
    ]
    return obj(f"Day-{day}", [rect(pos=pos, size=size), image(GOLD, "Rounded", False, True, enabled=False),
                              shadow(-6)], [
        obj("Card", [stretch(10), image("#FFFFFF", "Rounded", False, True)], card_children),
        # The mark covers the card, so it carries the day's name itself, white on green:
        # the card's ink under the green would not read.
        obj("Claimed", [stretch(10), image("#3CCB6AD9", "Rounded", False, True)], [
            label("Day", f"DAY {day}", 44, (0, h / 2 - 56), (w - 40, 60)),
            obj("Check", [rect(pos=(0, -10), size=(96, 96)), image("#FFFFFF", "Circle")], [
                label("Mark", "OK", 44, (0, 0), (88, 88), GREEN, 1, False)]),
            label("Label", "CLAIMED", 38, (0, -h / 2 + 44), (w - 40, 56)),
        ], active=False),
    ])


def day_row():
    """The row template of the first six days (the seventh is wider, laid out its own
    way): day 1 until a slot overrides its place, its day and its coins."""
    return {"_note": "One day of the daily bonus (UI/DailyBonusPanel nests it for days 1 to "
                     "6); written by make_coin_panels.py."} | dict(
        day_slot(1, (0, 0), SLOT), name="DaySlot")


def day_nest(day, pos):
    return {"template": "UI/Rows/DaySlot", "name": f"Day-{day}", "overrides": {
        "": {"components": {"RectTransform": {"anchoredPosition": list(pos)}}},
        "Card/Day": {"components": {"Text": {"text": f"DAY {day}"}}},
        "Card/Coins": {"components": {"Text": {"text": f"{GIFTS[day - 1]:,}"}}},
        "Claimed/Day": {"components": {"Text": {"text": f"DAY {day}"}}}}}


def daily_bonus_panel():
    slots = []
    xs = (-300, 0, 300)
    for i in range(6):
        slots.append(day_nest(i + 1, (xs[i % 3], 330 - (i // 3) * 310)))
    slots.append(day_slot(7, (0, -300), (870, 250)))
    card = obj("Card", [rect(pos=(0, 10), size=(980, 1440)), image(CARD, "Rounded", False, True),
                        shadow(-16)], [
        obj("Header", [rect((0.5, 1), None, (0.5, 0.5), (0, 0), (800, 160)),
                       image(PURPLE, "Pill", False, True), shadow(-8)], [
            label("Title", "DAILY BONUS", 80, (0, 0), (760, 150))]),
        label("Subtitle", "Come back every day for a bigger gift!", 44, (0, 590), (900, 70), INK, 1,
              False),
    ])
    days = obj("Days", [rect(pos=(0, 10), size=(900, 960))], slots)
    claim = button("Claim", GREEN, (-215, -560), (390, 160), [call("giveDailyBonus")], [
        label("Label", "CLAIM", 64, (0, 0), (340, 150))])
    double = button("ClaimX2", ORANGE, (215, -560), (390, 160), [call("showDailyBonusRv"), ad_wait()], [
        ad_badge((-125, 0)),
        label("Label", "x2", 72, (45, 0), (220, 150))])
    return {
        "_note": "The daily bonus; written by make_coin_panels.py. Children 0 to 3 hide on a "
                 "claim; child 1 holds the seven day slots (own image: today's highlight; child "
                 "1: the claimed mark). The coins fly out of CoinFlight.",
        "name": "DailyBonusPanel", "layer": 5, "active": False,
        "components": [stretch(), image("#1A0F33B3", raycast=True), coin_flight()],
        "children": [card, days, claim, double, flight_parent()],
    }


# ---- Reward meter ----------------------------------------------------------------------------
PIVOT_Y = -90
RADIUS = 330


def reward_meter():
    zone_blocks = []
    for i, (lo, hi, mult) in enumerate(ZONES):
        mid = (lo + hi) / 2
        width = math.radians(hi - lo) * RADIUS + 2
        x = -RADIUS * math.sin(math.radians(mid))
        y = RADIUS * math.cos(math.radians(mid))
        zone_blocks.append(obj(f"Zone-{i}", [rect(pos=(round(x, 1), round(y, 1)),
                                                   size=(round(width, 1), 118)),
                                              image(ZONE_COLORS[mult], "Rounded", False, True),
                                              shadow(-5)], [
            label("Label", f"x{mult}", 44, (0, 0), (max(width - 8, 40), 90)),
        ], rotation=round(mid, 2)))
    power = obj("PowerMeter", [rect(pos=(0, PIVOT_Y), size=(10, 10))], zone_blocks)
    pivot = obj("Pivot", [rect(pos=(0, PIVOT_Y), size=(10, 10))], [
        obj("Arrow", [rect(pivot=(0.5, 0.08), size=(30, RADIUS - 50)), image(INK, "Pill", False, True),
                      shadow(-4)], [
            obj("Tip", [rect((0.5, 1), None, (0.5, 1), (0, -6), (18, 90)),
                        image("#FFFFFF", "Pill", False, True)]),
        ]),
        obj("Hub", [rect(size=(84, 84)), image(INK, "Circle"), shadow(-4)], [
            obj("Cap", [rect(size=(44, 44)), image(GOLD, "Circle")])]),
    ])
    target = {"ref": "RewardMeter", "component": "rewardMeter"}
    # The multiplied reward on the ad button, with a lighter copy just above it for a
    # raised look (the meter keeps the copy in step).
    reward = obj("rewardText", [rect(pos=(205, 0), size=(170, 120)),
                                text("100", 72, "#7A3A00", 0, False)], [
        obj("Mirror", [rect(pos=(0, 5), size=(170, 120)), text("100", 72, "#FFFFFF", 0, False)]),
    ])
    multiplier = button("MultiplierButton", ORANGE, (0, -250), (600, 160),
                        [call("showMoneyMultiplierRV"), ad_wait()], [
        ad_badge((-220, 0)),
        label("Label", "CLAIM", 60, (-75, 0), (200, 140)),
        coin_icon("Coin", (75, 0), 80),
        reward,
    ])
    no_thanks = button("noThanksButton", GREY, (0, -420), (400, 110),
                       [call("GetSimpleReward", target)], [
        label("Label", "NO THANKS", 46, (0, 0), (360, 100))])
    next_button = button("NextButton", GREEN, (0, -300), (480, 160),
                         [call("GetSimpleReward", target)], [
        label("Label", "NEXT", 70, (0, 0), (450, 160))], active=False)
    earned = obj("Earned", [rect(pos=(0, 390), size=(520, 130)),
                            image("#2B1B4A1A", "Pill", False, True)], [
        coin_icon("Coin", (-110, 0), 100),
        obj("baseCoins", [rect(pos=(60, 0), size=(260, 120)), text("+50", 84, GOLD, 1, True)]),
    ])
    labels = [{"ref": f"RewardMeter/PowerMeter/Zone-{i}/Label", "component": "Text"}
              for i in range(len(ZONES))]
    return obj("RewardMeter", [
        rect(pos=(0, -40), size=(860, 1000)),
        {"type": "rewardMeter", "fields": {
            "arrow": {"ref": "RewardMeter/Pivot/Arrow"},
            "maxAngle": METER_ANGLE,
            "rewardText": {"ref": "RewardMeter/MultiplierButton/rewardText", "component": "Text"},
            "baseCoins": {"ref": "RewardMeter/Earned/baseCoins", "component": "Text"},
            "next": {"ref": "RewardMeter/NextButton", "component": "Button"},
            "multiplier": {"ref": "RewardMeter/MultiplierButton", "component": "Button"},
            "multiplierText": labels}},
        coin_flight({"_gemparent": {"ref": "RewardMeter/CoinFlight"}}),
    ], [power, pivot, earned, multiplier, no_thanks, next_button, flight_parent()], active=False)


def level_complete_panel(doc):
    doc["_note"] = ("Level-complete panel; its child \"RewardMeter\" (written by "
                    "make_coin_panels.py) pays the level's coins.")
    card = next(c for c in doc["children"] if c["name"] == "Card")
    # Down to just above the banner: the bone tally (make_tally.py) sits at its foot.
    card["components"][0]["fields"]["sizeDelta"] = [940, 1360]
    card["components"][0]["fields"]["anchoredPosition"] = [0, -110]
    doc["children"] = [c for c in doc["children"] if c["name"] != "RewardMeter"] + [reward_meter()]


# ---- Rating prompt --------------------------------------------------------------------------
def rating_panel(doc):
    card = next(c for c in doc["children"] if c["name"] == "Card")
    for child in card["children"]:
        if child["name"] == "RateUs":
            comps = [c for c in child["components"] if c["type"] not in ("ButtonCall", "ClosePanel")]
            child["components"] = comps + [call("RateUs"),
                                           {"type": "ClosePanel", "fields": {"panel": {"ref": "."}}}]
        if child["name"] == "Ask":
            # The stars are a picture, not buttons: the store takes the rating.
            child["components"][1]["fields"]["text"] = "Five stars in the store help a lot!"
        if child["name"] == "Later":
            comps = [c for c in child["components"] if c["type"] not in ("ButtonCall", "ClosePanel")]
            child["components"] = comps + [{"type": "ClosePanel", "fields": {"panel": {"ref": "."}}}]


if __name__ == "__main__":
    gen.start(__doc__.splitlines()[0])
    gen.write("UI/Coin", coin_template(), ascii=False)
    gen.write("UI/Rows/DaySlot", day_row(), ascii=False)
    gen.write("UI/DailyBonusPanel", daily_bonus_panel(), ascii=False)
    gen.patch("UI/LevelCompletePanel", level_complete_panel)
    gen.patch("UI/RatingPanel", rating_panel)
