#!/usr/bin/env python3
"""Writes the character shop (CharacterPanel.json, its card template Rows/CharacterCard.json),
the progress bar of the level end (CharacterProgression.json), the unlock reveal
(UnlockCharacterUI.json) and, in WelcomeScreen.json, the character bubble. Edit this
script and run it again rather than editing the JSON by hand.

The cards show the characters' portraits (Characters/Portraits, made by
Characters/make_characters.py from the characters' own meshes); which character is of
which category is the character catalogue's (Characters/Catalogue).
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, HERE)
import gen_common as gen  # noqa: E402
from gen_common import INK, call, image, obj, rect, shadow, stretch  # noqa: E402
from make_coin_panels import (ORANGE, GREEN, GREY, GOLD, PURPLE, CARD, ad_badge, ad_wait,  # noqa: E402
                              coin_flight, coin_icon, flight_parent, label, text)

# The shop's tabs by index (the code's: tab 0 sells commons, 2 rares, 3 epics; the
# legendary tab has no purchase options), and the order the selectors stand in.
TABS = {0: ("COMMON", "common", "#3C8CF0"), 1: ("LEGEND", "legendary", "#E08A00"),
        2: ("RARE", "rare", "#2E9E4A"), 3: ("EPIC", "epic", "#8A3FC7")}
TAB_ORDER = [0, 2, 3, 1]
# Coins a random unlock costs on each tab with purchase options.
PRICES = {0: 250, 2: 500, 3: 1000}
CARD_W, CARD_H, GAP, COLUMNS = 220, 290, 24, 4
SHEET_H = 1180
VIEW_H = 2 * CARD_H + 3 * GAP
BLURB = {0: "Win one at random, or pick the one you own.",
         2: "Rarer looks for your ragdoll.",
         3: "Watch 2 ads to unlock one, or try your luck.",
         1: "Watch 3 ads to unlock a legend."}


def catalogue():
    with open(os.path.join(gen.CONTENT, "Characters", "Catalogue.json"), encoding="utf-8") as f:
        return json.load(f)["characters"]


# ---- The card ---------------------------------------------------------------------------------
def card_row():
    """One character's card: its portrait (the figure), the lock over the picture behind it,
    the highlight frame of the random unlock, its name, and the select or ad button."""
    w, h = CARD_W, CARD_H
    button_box = (w - 24, 70)
    children = [
        # First child and its first child: the figure and its model (the card's pose).
        obj("character", [rect(pos=(0, 52), size=(160, 160))], [
            obj("Portrait", [stretch(), image("#FFFFFF", "Characters/Portraits/Portrait-0", aspect=True)]),
        ]),
        obj("loked", [rect(pos=(0, 52), size=(170, 170)),
                      image("#FFFFFF", "Characters/Portraits/Background-0", False, False, True)], [
            obj("Veil", [stretch(), image("#2B1B4A99", "Rounded", False, True)]),
            obj("Shackle", [rect(pos=(0, 26), size=(64, 70)), image(GOLD, "Ring")]),
            obj("Body", [rect(pos=(0, -10), size=(86, 64)), image(GOLD, "Rounded", False, True)]),
        ]),
        obj("characterNameText", [rect((0.5, 0), None, (0.5, 0.5), (0, 96), (w - 16, 44)),
                                  text("Rookie", 34, INK, 1, False)]),
        obj("SelectButton", [rect((0.5, 0), None, (0.5, 0.5), (0, 46), button_box),
                             image(GREEN, "Pill", True, True), shadow(-5),
                             {"type": "Button", "fields": {}}], [
            # First child: the mark of the selected one (its label then stands aside).
            obj("Selected", [stretch(), image(PURPLE, "Pill", False, True)], [
                label("Label", "IN USE", 34, (0, 0), (button_box[0] - 16, 60))]),
            label("Label", "SELECT", 34, (0, 0), (button_box[0] - 16, 60)),
        ], active=False),
        obj("Ad-Button", [rect((0.5, 0), None, (0.5, 0.5), (0, 46), button_box),
                          image(ORANGE, "Pill", True, True), shadow(-5),
                          {"type": "Button", "fields": {}}, ad_wait()], [
            obj("Badge", [rect(pos=(-62, 0), size=(64, 44)), image("#FFFFFF", "Pill", False, True)], [
                label("Label", "AD", 26, (0, 0), (60, 40), ORANGE, 1, False)]),
            obj("Ad-Text", [rect(pos=(34, -2), size=(110, 60)), text("0/2", 36, "#7A3A00", 1, False)], [
                obj("Face", [rect(pos=(0, 3), size=(110, 60)), text("0/2", 36, "#FFFFFF", 1, False)]),
            ]),
        ], active=False),
        # Last, so the flicker's frame shows over the lock.
        obj("yellow-frame", [rect(pos=(0, 0), size=(w + 14, h + 14)),
                             image("#FFD23D", "UI/Rows/CardFrame", False, True)], active=False),
    ]
    return {"_note": "One card of the character shop (UI/CharacterPanel nests one per "
                     "character); written by make_character_panel.py."} | obj(
        "CharacterCard", [rect((0.5, 1), None, (0.5, 1), (0, 0), (w, h)),
                          image("#FFFFFF", "Rounded", False, True), shadow(-8)], children)


def card(i, slot, entry):
    x = (slot % COLUMNS - (COLUMNS - 1) / 2) * (CARD_W + GAP)
    y = -(slot // COLUMNS) * (CARD_H + GAP) - GAP
    return {"template": "UI/Rows/CharacterCard", "name": f"Card-{i}", "overrides": {
        "": {"components": {"RectTransform": {"anchoredPosition": [x, y]}}},
        "character/Portrait": {"components": {"Image": {"sprite": gen.asset(entry["portrait"])}}},
        "loked": {"components": {"Image": {"sprite": gen.asset(entry["background"])}}},
        "characterNameText": {"components": {"Text": {"text": entry["name"]}}}}}


# ---- The shop ---------------------------------------------------------------------------------
def tab_page(tab, cards):
    """A tab's page: child 0 its line, 1 the cards (a scroll view where they do not fit),
    2 and 3 the purchase options (a random unlock for coins; coins for an ad)."""
    rows = max(1, (len(cards) + COLUMNS - 1) // COLUMNS)
    content_h = rows * (CARD_H + GAP) + GAP
    path = f"Sheet/Pages/Tab-{tab}"
    view = obj("View", [rect((0.5, 1), None, (0.5, 1), (0, -70), (COLUMNS * (CARD_W + GAP) + GAP, VIEW_H)),
                        image("#00000000", raycast=True), {"type": "RectMask", "fields": {}},
                        {"type": "ScrollView", "fields": {
                            "content": {"ref": f"{path}/View/Content", "component": "RectTransform"}}}], [
        obj("Content", [rect((0, 1), (1, 1), (0.5, 1), (0, 0), (0, content_h))], cards)])
    children = [obj("Line", [rect((0.5, 1), None, (0.5, 1), (0, -10), (940, 56)),
                             text(BLURB[tab], 34, "#6B5F88", 1, False)]), view]
    if tab in PRICES:
        children.append(obj("RandomUnlock", [
            rect((0.5, 0), None, (0.5, 0.5), (-215, 95), (470, 150)), image(PURPLE, "Pill", True, True),
            shadow(-10), {"type": "Button", "fields": {}}], [
            label("Label", "RANDOM UNLOCK", 38, (0, 30), (440, 60)),
            coin_icon("Coin", (-60, -30), 56),
            label("Price", str(PRICES[tab]), 44, (30, -30), (160, 60)),
        ]))
        # The first child and its first child show "+" and the ad's coins.
        children.append(obj("CoinAd", [
            rect((0.5, 0), None, (0.5, 0.5), (245, 95), (390, 150)), image(ORANGE, "Pill", True, True),
            shadow(-10), {"type": "Button", "fields": {}}, call("addCoinsRV"), ad_wait()], [
            obj("Amount", [rect(pos=(60, -3), size=(200, 80)), text("+150", 52, "#7A3A00", 1, False)], [
                obj("Face", [rect(pos=(0, 3), size=(200, 80)), text("+150", 52, "#FFFFFF", 1, False)]),
            ]),
            ad_badge((-120, 24)),
            coin_icon("Coin", (-120, -36), 56),
        ]))
    return obj(f"Tab-{tab}", [stretch()], children, active=tab == 0)


def tab_button(tab, slot):
    name, _rarity, color = TABS[tab]
    width = 230
    x = (slot - 1.5) * (width + 14)
    return obj(f"TabButton-{tab}", [rect((0.5, 1), None, (0.5, 0.5), (x, -190), (width, 100)),
                                    image(color, "Pill", True, True), shadow(-6),
                                    {"type": "Button", "fields": {}}], [
        label("Label", name, 40, (0, 0), (width - 20, 90))])


def character_panel():
    entries = catalogue()
    pages = []
    for tab in sorted(TABS):
        rarity = TABS[tab][1]
        ids = [i for i, e in enumerate(entries) if e["rarity"] == rarity]
        pages.append(tab_page(tab, [card(i, slot, entries[i]) for slot, i in enumerate(ids)]))
    card_refs = []
    for i, e in enumerate(entries):
        tab = next(t for t, v in TABS.items() if v[1] == e["rarity"])
        card_refs.append({"ref": f"Sheet/Pages/Tab-{tab}/View/Content/Card-{i}"})
    header = obj("Header", [rect((0.5, 1), None, (0.5, 0.5), (0, -50), (700, 130)),
                            image(PURPLE, "Pill", False, True), shadow(-8)], [
        label("Title", "CHARACTERS", 70, (0, 0), (660, 120))])
    close = obj("Close", [rect((1, 1), None, (0.5, 0.5), (-80, -50), (120, 120)),
                          image("#E8344E", "Circle", True), shadow(-8), {"type": "Button", "fields": {}},
                          call("OpenCloseCharacterPanel")], [label("Label", "X", 64, (0, 0), (100, 100))])
    body = obj("Pages", [rect((0, 0), (1, 1), (0.5, 0.5), (0, -130), (-40, -300))], pages)
    # The sheet slides up from below (OpenCloseCharacterPanel); the camera looks down
    # onto the character above it.
    sheet = obj("Sheet", [rect((0, 0), (1, 0), (0.5, 0), (0, -2000), (0, SHEET_H)),
                          image(CARD, "Rounded", True, True), shadow(-16)],
                [body, header, close] + [tab_button(t, s) for s, t in enumerate(TAB_ORDER)])
    panel = {"type": "CharacterSelectionPanel", "fields": {
        "characters": card_refs,
        "tabs": [{"ref": f"Sheet/Pages/Tab-{t}"} for t in sorted(TABS)],
        "tabButtons": [{"ref": f"Sheet/TabButton-{t}", "component": "Button"} for t in sorted(TABS)],
        "randomUnlockPrice": [PRICES.get(t, 0) for t in sorted(TABS)],
        "characterUnlockParticle": {"asset": "UI/CharacterUnlockBurst"}}}
    root = obj("CharacterPanel", [rect((0, 0), (1, 1)), image("#1A0F3333", raycast=True), panel,
                                  coin_flight()], [sheet, flight_parent()], active=False)
    return {"_note": "The character shop: a tab per category of cards; written by "
                     "make_character_panel.py."} | root


def unlock_burst():
    stars = []
    for k in range(8):
        stars.append(obj(f"Star-{k}", [rect(pos=(0, 0), size=(60, 60)), image("#FFE066", "Star"),
                                        {"type": "PulseScale", "fields": {"scaleTo": 1.8, "duration": 0.3}}],
                         rotation=k * 45))
    return {"_note": "The burst on a card that unlocks; written by make_character_panel.py."} | obj(
        "CharacterUnlockBurst", [rect(size=(200, 200)), image("#FFFFFF88", "Ring")], stars)


# ---- The level end's progress bar and the reveal ------------------------------------------------
def character_progression():
    # Between the gear and the coin counter, above the level-complete card.
    return {"_note": "The progress toward the next character, over the level-complete panel; "
                     "written by make_character_panel.py."} | obj(
        "CharacterProgression", [rect(pos=(0, 785), size=(470, 200))], [
            obj("Frame", [rect(pos=(-125, 0), size=(180, 180)),
                          image("#FFFFFF", "Characters/Portraits/Background-0", False, False, True),
                          shadow(-6)], [
                obj("Shade", [stretch(), image("#2B1B4A66", "Rounded", False, True)]),
                obj("cp_progress", [stretch(), {"type": "Image", "fields": {
                    "color": "#FFFFFF", "raycastTarget": False,
                    "sprite": gen.asset("Characters/Portraits/Portrait-0"), "type": 2,
                    "fillMethod": 1, "fillOrigin": 0, "fillAmount": 0, "preserveAspect": True}}]),
            ]),
            label("Title", "NEXT CHARACTER", 30, (110, 55), (250, 50)),
            obj("cp_PercentText", [rect(pos=(110, -25), size=(250, 100)), text("0%", 80, GOLD, 1, True)]),
        ], active=False)


def unlock_character_ui():
    view = obj("Stage", [rect(pos=(0, 120), size=(640, 640)),
                         image("#FFFFFF", "Characters/Reveal/ViewSprite", False, False, True)])
    rays = obj("Rays", [rect(pos=(0, 120), size=(820, 820)), image("#FFE06666", "Star"),
                        {"type": "PulseScale", "fields": {"scaleTo": 1.08, "duration": 0.8}}])
    title = obj("Header", [rect((0.5, 1), None, (0.5, 0.5), (0, -10), (760, 140)),
                           image(PURPLE, "Pill", False, True), shadow(-8)], [
        label("Title", "NEW CHARACTER!", 66, (0, 0), (720, 130))])
    name = obj("unlockedCharacterName", [rect(pos=(0, -260), size=(760, 110)), text("Rookie", 84, INK, 1, False)])
    ok = obj("Button-ok", [rect(pos=(0, -440), size=(520, 160)), image(GREEN, "Pill", True, True), shadow(-10),
                           {"type": "Button", "fields": {}}, call("revealOk")], [
        label("Label", "GREAT!", 70, (0, 0), (480, 150))])
    claim = obj("Button-Claim", [rect(pos=(0, -420), size=(600, 160)), image(ORANGE, "Pill", True, True),
                                 shadow(-10), {"type": "Button", "fields": {}}, call("revealClaim"), ad_wait()], [
        ad_badge((-200, 0)), label("Label", "CLAIM", 70, (60, 0), (360, 150))], active=False)
    no = obj("Button-NoThanks", [rect(pos=(0, -590), size=(400, 110)), image(GREY, "Pill", True, True),
                                 shadow(-8), {"type": "Button", "fields": {}}, call("revealNoThanks")], [
        label("Label", "NO THANKS", 46, (0, 0), (360, 100))], active=False)
    card = obj("Card", [rect(pos=(0, -20), size=(900, 1420)), image(CARD, "Rounded", False, True), shadow(-16)],
               [rays, view, title, name, ok, claim, no])
    return {"_note": "The unlock reveal: the new character on its own stage (Characters/Reveal), "
                     "its name, and the buttons that take it; written by make_character_panel.py."} | obj(
        "unlockCharacterUI", [stretch(), image("#1A0F33CC", raycast=True)], [card], active=False)


# ---- The bubble on the welcome screen ------------------------------------------------------------
def bubble(doc):
    b = gen.find_child(doc, "CharacterBubble")
    b["components"] = [
        rect((0, 0.5), None, (0.5, 0.5), (190, -60), (250, 250)),
        image("#FFFFFF55", "Circle", True),
        {"type": "Button", "fields": {}},
        {"type": "CanvasGroup", "fields": {}},
        {"type": "characterBubble", "fields": {
            "bubbleArea": 60, "speed": 45,
            "charImage": {"ref": "CharacterBubble/Portrait", "component": "Image"},
            "bubbleGlow": {"ref": "CharacterBubble/Glow"}, "bubbleBlast": {"ref": "CharacterBubble/Blast"},
            "bubbleCanvasGroup": {"ref": "CharacterBubble", "component": "CanvasGroup"}}},
    ]
    b["children"] = [
        obj("Glow", [rect(size=(330, 330)), image("#FFFFFF44", "Circle"),
                     {"type": "PulseScale", "fields": {"scaleTo": 1.12, "duration": 0.7}}]),
        obj("Portrait", [rect(size=(200, 200)), image("#FFFFFF", "Characters/Portraits/Portrait-1", aspect=True)]),
        obj("Ring", [rect(size=(250, 250)), image("#FFFFFF", "Ring")]),
        obj("Rv-Icon", [rect(pos=(80, 85), size=(96, 64)), image(ORANGE, "Pill", False, True), shadow(-4)], [
            label("Label", "AD", 34, (0, 0), (90, 60))]),
        obj("free-text", [rect(pos=(0, -150), size=(260, 70)), text("FREE!", 50, "#FFFFFF", 1, True)]),
        obj("Offer", [rect(pos=(0, 150), size=(300, 70)), text("TRY ME!", 46, "#FFFFFF", 1, True)]),
        obj("Blast", [rect(size=(320, 320)), image("#FFFFFFAA", "Star"),
                      {"type": "PulseScale", "fields": {"scaleTo": 1.6, "duration": 0.15}}], active=False),
    ]


if __name__ == "__main__":
    gen.start(__doc__.splitlines()[0])
    gen.write("UI/Rows/CardFrame", {"kind": "Sprite", "shape": "roundedRect", "width": 240, "height": 310,
                                     "radius": 34, "thickness": 12, "color": "#FFFFFF", "linearFilter": True})
    gen.write("UI/Rows/CharacterCard", card_row(), ascii=False)
    gen.write("UI/CharacterPanel", character_panel(), ascii=False)
    gen.write("UI/CharacterUnlockBurst", unlock_burst(), ascii=False)
    gen.write("UI/CharacterProgression", character_progression(), ascii=False)
    gen.write("UI/UnlockCharacterUI", unlock_character_ui(), ascii=False)
    gen.patch("UI/WelcomeScreen", bubble)
    print("ok")
