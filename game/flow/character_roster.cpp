// The roster's side of gameManager: the catalogue's views, and the operations the
// content and the panels call by name on the scene's controller. The roster's state is
// the world's Roster (game/services/roster.h).
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "engine/content/library.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/render/particle_system.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tween.h"
#include "engine/ui/widgets.h"
#include "game/characters/CharacterSelectionPanel.h"
#include "game/characters/UnlockCharacterScript.h"
#include "game/characters/characterBubble.h"
#include "game/flow/camFollow.h"
#include "game/flow/gameManager.h"
#include "game/level_objects/BonusLevelHanger.h"
#include "game/ragdoll/Player.h"
#include "game/ragdoll/SkeletonBreakLogic.h"
#include "game/services/content_access.h"
#include "game/services/economy.h"
#include "game/services/level_state.h"
#include "game/services/roster.h"
#include "game/services/tunables.h"

namespace game {

// Rebuilds the name, portrait and background lists from the catalogue, then wires the panel and
// the bubble back to this manager. The three lists are parallel and indexed by character id, so
// SetCharacterProgression and characterFillComplete can look a character up in them by id. With no
// catalogue the lists keep what they held and no callback is set.
void gameManager::fillCharacterViews() {
  Roster* roster = Roster::of(world());
  if (roster) roster->setDefs(characterCatalogue);
  if (!characterCatalogue) return;
  player_name.clear();
  player_sprite_list.clear();
  player_sprite_Bg.clear();
  auto* access = world().get<ContentAccess>();
  // An empty path or a picture that fails to load yields null, and that null is still pushed
  // below. Skipping it would shift every later picture to the wrong character id.
  auto sprite = [&](const std::string& path) -> std::shared_ptr<eng::Sprite> {
    if (access == nullptr || path.empty()) return nullptr;
    std::string why;
    auto s = access->library().load<eng::Sprite>(path, &why);
    if (!s) eng::logLine("gameManager: the picture '{}' does not load: {}", path, why);
    return s;
  };
  const auto& defs = characterCatalogue->characters;
  for (size_t i = 0; i < defs.size(); ++i) {
    player_name.push_back(defs[i].name);
    player_sprite_list.push_back(sprite(defs[i].portrait));
    player_sprite_Bg.push_back(sprite(defs[i].background));
    // EnableCharacter multiplies the body's scale by this factor in bonus hit and boss levels. The
    // catalogue may list more characters than the scene has players, hence the bound.
    if (i < player_list.size() && player_list[i]) player_list[i]->enlargeFactor = defs[i].bossScale;
  }
  // The callbacks below are kept by other objects, so they hold a Ref and test it before each use
  // instead of capturing this.
  eng::Ref<gameManager> self(this);
  if (characterPanel)
    if (auto* panel = characterPanel->getComponent<CharacterSelectionPanel>()) {
      panel->commonCharId = characterCatalogue->ids(Rarity::Common);
      panel->rareCharId = characterCatalogue->ids(Rarity::Rare);
      panel->epicCharId = characterCatalogue->ids(Rarity::Epic);
      panel->legendaryCharId = characterCatalogue->ids(Rarity::Legendary);
      panel->selectCharacter = [self](int id) {
        if (self) self->EnableCharacter(id);
      };
      panel->requestAdUnlock = [self](int id) {
        if (self) self->showCharacterUnlockRV(id);
      };
    }
  if (characterBubble) {
    // The offer only records the id. A later free claim reads it back in
    // selectLastUnlockedCharacter, so the offer has to come before the claim.
    characterBubble->onOffer = [self](int id) {
      if (self) self->lastUnlockCharId = id;
    };
    characterBubble->onFreeClaim = [self] {
      if (self) self->selectLastUnlockedCharacter();
    };
    characterBubble->onAdClaim = [self] {
      if (self) self->claimCharacterRv();
    };
  }
}

namespace {

// A skipped character restarts the bar with this share.
constexpr float kSkipIncrement = 0.4f;
// The bar waits 1 s and then fills for 1 s, so characterFillComplete runs about 2 s after
// SetCharacterProgression when the fill is tweened.
constexpr float kFillDelay = 1.0f;
constexpr float kFillSeconds = 1.0f;
// Shared by every tween of the character panel, so the rig's turn and move, the welcome screen's
// fade and the sheet's slide end together.
constexpr float kPanelSeconds = 0.5f;
constexpr float kColorPickerDelay = 0.2f;

// Null for a negative id, an id past the end or an empty entry, so callers test one pointer. The
// sign is checked before the cast to size_t, which would turn -1 into a huge index.
template <class T>
T* at(const std::vector<eng::Ref<T>>& list, int id) {
  return id >= 0 && id < static_cast<int>(list.size()) ? list[static_cast<size_t>(id)].get()
                                                       : nullptr;
}

template <class T>
std::shared_ptr<T> at(const std::vector<std::shared_ptr<T>>& list, int id) {
  return id >= 0 && id < static_cast<int>(list.size()) ? list[static_cast<size_t>(id)] : nullptr;
}

// The bar's label: the fill as a whole percentage, halves away from zero.
std::string percentText(float fill) {
  // A fill of 0.4 reads "40%" and 0.125 reads "13%". Nothing is clamped here: 1.1 would read
  // "110%".
  return fmt::format("{}%", static_cast<long>(std::lround(fill * 100.0f)));
}

}  // namespace

bool gameManager::isCharacterUnlocked(int chId) const {
  return characterIdListContains(unlocked_char_IDS(), chId);
}

void gameManager::UnlockCharacter(int chId) {
  saveWithWin(std::move(SavedProgress::Batch().appendId(prefs::kUnlockedCharIds, chId)));
}

void gameManager::saveWithWin(SavedProgress::Batch writes) {
  // A character granted at a level end goes with that level's win: the win waits for the
  // reward meter's choice, and a kill before it must not keep the one without the other.
  SavedProgress::Batch& win = economy().withNextReward();
  // An empty batch means no win is waiting, so the writes are committed at once. Otherwise they
  // join the win and reach the store when it does.
  if (!win.empty())
    win.append(writes);
  else
    writes.commit(progress());
}

// Switches the playing character: hides every player and skeleton view, records the id, scales and
// shows the new pair, then points the camera and the level's helpers at it. An id with no player
// still hides the others and is still recorded.
void gameManager::EnableCharacter(int id) {
  const int saved = characterId();
  for (int j = 0; j < static_cast<int>(player_list.size()); ++j) {
    if (Player* p = at(player_list, j)) {
      // The outgoing character drops its level scale here, before setcharacterId below changes
      // which character is the current one.
      if (j == saved)
        if (Player* current = getPlayer()) current->resetScale();
      p->object().setActive(false);
    }
    if (SkeletonBreakLogic* view = at(skeletonCam, j)) view->object().setActive(false);
  }
  setcharacterId(id);
  Player* player = at(player_list, id);
  if ((state().isBonusHitLevel || state().isBossLevel) && player) {
    // From its own size, however often it is chosen: the hint hand shrinks as much.
    eng::Transform& body = player->object().transform();
    // A zero playerScale means the natural size has not been captured yet. It is taken once,
    // before the first enlargement. With a factor of 2, a body of scale 1 is set to 2 on every
    // call, where scaling the current value would give 4 on the second; the hint goes to 0.5 each
    // time.
    if (player->playerScale == eng::Vec3(0.0f)) {
      player->playerScale = body.localScale();
      if (player->tutorial) player->tutorialScale = player->tutorial->transform().localScale();
    }
    const float f = player->enlargeFactor;
    body.setLocalScale(player->playerScale * f);
    if (player->tutorial) player->tutorial->transform().setLocalScale(player->tutorialScale / f);
  }
  SkeletonBreakLogic* view = at(skeletonCam, id);
  // Shown only after the scale is set, so the character does not appear at its old size first.
  if (player) player->object().setActive(true);
  if (view) view->object().setActive(true);
  eng::logLine("SKELETON:{}", view && view->object().activeSelf() ? "True" : "False");
  Player* current = getPlayer();
  if (current == nullptr) return;
  // Only the target changes. The rig goes on using the offset it last measured, now against the
  // new spine.
  if (camFollow) camFollow->target = current->spine;
  // The copies a switch sheds from now on are the new character's: so is their counter.
  if (state().isBossLevel || state().isMultiplierLevel) showMiniPlayerIcon();
  // The hanger holds the character that plays: the new one hangs in its place.
  if (state().isBonusHitLevel)
    if (auto* hanger = world().findObjectOfType<BonusLevelHanger>())
      hanger->setCharacterstastitics();
  // The wake-up puff: the first child of the character's holder, when it is an effect.
  eng::Object* holder = current->object().parent();
  // The puff is the last step, so leaving here skips nothing else.
  if (holder == nullptr || holder->childCount() == 0 || !current->spine) return;
  eng::Object* puff = holder->child(0);
  if (auto* fx = puff ? puff->getComponent<eng::ParticleSystem>() : nullptr) {
    puff->transform().setPosition(current->spine->transform().position() -
                                  eng::Vec3(0.0f, 1.0f, 0.0f));
    puff->setActive(true);
    fx->play();
  }
}

// Advances the unlock bar at a level's end. It picks the next character of the order, works out
// the outcome and queues it with the win, then plays the fill, which ends in
// characterFillComplete. With no roster or an empty order it goes straight to the reward meter, so
// the level end still moves on.
void gameManager::SetCharacterProgression(float increment) {
  Roster* roster = Roster::of(world());
  const int count = static_cast<int>(unlockCharacterByLevel.size());
  if (roster == nullptr || count == 0) {
    activateRewardMeter();
    return;
  }
  // Characters of the order owned in other ways (bought, won in the shop) are passed
  // over; the bar starts again for the next one.
  SavedProgress::Batch writes;
  int i = nextUnlockCharacter();
  float progressNow = charProgress();
  // Each owned character moves the index on and resets the bar; the skip share replaces the
  // caller's increment and does not add up. If entries 2 and 3 are owned and the index is 2, the
  // loop stops at 4 with progress 0 and increment 0.4, the same as after a single skip.
  while (i < count && isCharacterUnlocked(unlockCharacterByLevel[static_cast<size_t>(i)])) {
    ++i;
    writes.set(prefs::kNextUnlockCharacter, i).set(prefs::kCharProgressionIndex, 1);
    increment = kSkipIncrement;
    progressNow = 0.0f;
  }
  // Past the end of the order the bar starts over with the first entry. This also keeps the index
  // below valid when the saved one equals count, which is what filling the bar for the last entry
  // stores.
  if (i >= count) i = 0;
  const int ch = unlockCharacterByLevel[static_cast<size_t>(i)];
  eng::logLine("UNLOCK CH ID:{}", ch);
  progressTarget = ch;

  if (cp_progress) {
    if (eng::Object* frame = cp_progress->object().parent())
      if (auto* back = frame->getComponent<eng::Image>()) back->sprite = at(player_sprite_Bg, ch);
    cp_progress->sprite = at(player_sprite_list, ch);
    cp_progress->fillAmount = progressNow;
  }
  if (cp_PercentText) cp_PercentText->text = percentText(progressNow);
  eng::setActive(characterProgression, true);

  // What the fill comes to is saved with the level's win, now: the bar only shows it.
  // The level-complete sequence moves the level on right after this call, and what
  // the fill grants depends on the level it leads to.
  const float reached = progressNow + increment;
  // Anything above a full bar is dropped: 0.7 + 0.4 gives 1.1, which counts as full, and the saved
  // progress goes back to 0.
  const bool full = reached >= 1.0f;
  // The level has not moved on yet, hence the + 1. When the tweened fill ends it has, so
  // characterFillComplete compares the plain level with the same threshold.
  const int next = state().level + 1;
  const int claimFrom = characterCatalogue ? characterCatalogue->adClaimFrom : 5;
  if (!full) {
    writes.set(prefs::kCharProgress, reached);
  } else {
    lastUnlockCharId = ch;
    // Granted outright when no ad is to be asked for. With a threshold of 5, finishing level 3
    // gives next = 4 and the character is owned at once; finishing level 4 gives 5, and with
    // rv_skins on it is left to the reveal's buttons. This condition must stay the opposite of
    // byAd in characterFillComplete, or the buttons will not match what was saved.
    if (next < claimFrom || !tunables().rv_skins) writes.appendId(prefs::kUnlockedCharIds, ch);
    writes.set(prefs::kCharProgress, 0.0f)
        .set(prefs::kNextUnlockCharacter, i + 1)
        .set(prefs::kCharProgressionIndex, 0);
    // An enemy character joins the level after an unlock claimed through an ad.
    if (next >= claimFrom) writes.set(prefs::kSpawnEnemy, true);
    writes.set(prefs::kIsNewChar, true);
  }
  // Appended directly, not through saveWithWin, so the progress waits for the reward even when the
  // batch was empty. Later writes from the reveal's buttons then find it non-empty and join it.
  economy().withNextReward().append(writes);

  auto* tweens = world().get<eng::TweenSystem>();
  // Without a tween system or a bar there is nothing to wait for, so the end of the fill is
  // handled at once.
  if (tweens == nullptr || !cp_progress) {
    characterFillComplete(ch, full);
    return;
  }
  eng::Ref<gameManager> self(this);
  eng::Ref<eng::Image> bar(cp_progress);
  eng::tweenFillAmount(*tweens, *cp_progress, reached, kFillSeconds)
      .setDelay(kFillDelay)
      .onUpdate([self, bar] {
        // The label is read back from the bar on each update, so the number and the drawn fill
        // agree throughout the tween.
        if (self && bar && self->cp_PercentText)
          self->cp_PercentText->text = percentText(bar->fillAmount);
      })
      .onComplete([self, ch, full] {
        if (self) self->characterFillComplete(ch, full);
      });
}

// Runs when the bar stops. The reward meter is started in both cases; the reveal follows only for
// a full bar.
void gameManager::characterFillComplete(int ch, bool full) {
  activateRewardMeter();
  if (!full) return;
  eng::setActive(characterProgression, false);
  eng::setActive(unlockCharacterCamera, true);
  if (unlockCharacterCamera)
    if (auto* reveal = unlockCharacterCamera->getComponent<UnlockCharacterScript>())
      reveal->UnlockCharacter(ch);
  // The id comes from the unlock order while the names come from the catalogue, so it is checked
  // against the list's length.
  if (unlockedCharacterName && ch >= 0 && ch < static_cast<int>(player_name.size()))
    unlockedCharacterName->text = player_name[static_cast<size_t>(ch)];
  const int claimFrom = characterCatalogue ? characterCatalogue->adClaimFrom : 5;
  // True when the character was not granted by the fill. The reveal then offers Claim and No
  // thanks; otherwise it shows only the ok button.
  const bool byAd = state().level >= claimFrom && tunables().rv_skins;
  if (unlockCharacterUI) {
    eng::setActive(unlockCharacterUI->findDeep("Button-Claim"), byAd);
    eng::setActive(unlockCharacterUI->findDeep("Button-NoThanks"), byAd);
    eng::setActive(unlockCharacterUI->findDeep("Button-ok"), !byAd);
  }
  eng::setActive(unlockCharacterUI, true);
  revealShown = true;
}

void gameManager::hideReveal() {
  eng::setActive(unlockCharacterCamera, false);
  eng::setActive(unlockCharacterUI, false);
}

// Serves both the reveal and the bubble; an active level-complete panel tells which one is asking.
// The reveal saves ownership and selection without touching the current player, while the bubble
// switches the character now and saves no ownership here.
void gameManager::selectLastUnlockedCharacter() {
  if (levelCompletePanel && levelCompletePanel->activeSelf()) {
    // The reveal's claim: owned and selected from the next level on.
    saveWithWin(std::move(SavedProgress::Batch()
                              .appendId(prefs::kUnlockedCharIds, lastUnlockCharId)
                              .set(prefs::kIsNewChar, false)
                              .set(prefs::kCharId, lastUnlockCharId)));
    hideReveal();
    return;
  }
  // The bubble's trial: this level only; the next load gives the selection back.
  if (characterBubble) characterBubble->BlastBubble();
  // Must come before EnableCharacter, which overwrites the current id. Without a roster that id is
  // put aside in temp_characterId.
  if (Roster* roster = Roster::of(world()))
    roster->beginTrial(lastUnlockCharId);
  else
    settemp_characterId(characterId());
  EnableCharacter(lastUnlockCharId);
}

// Writes no ownership: the ok button shows only when SetCharacterProgression has already queued
// the unlock.
void gameManager::revealOk() {
  // Granted when the bar filled: the new character plays from the next level.
  saveWithWin(std::move(
      SavedProgress::Batch().set(prefs::kIsNewChar, false).set(prefs::kCharId, lastUnlockCharId)));
  hideReveal();
}

void gameManager::revealClaim() {
  claimCharacterRv();
}

void gameManager::revealNoThanks() {
  secretCharacterUnlock();
  hideReveal();
}

// Handles a declined offer. With progression_unlock_always the character is owned all the same,
// and the new-character flag stays as the fill set it. Otherwise the flag is cleared, since
// nothing was gained.
void gameManager::secretCharacterUnlock() {
  if (tunables().progression_unlock_always)
    UnlockCharacter(lastUnlockCharId);
  else
    saveWithWin(std::move(SavedProgress::Batch().set(prefs::kIsNewChar, false)));
}

void gameManager::DisableNewLableCharacter() {
  // Returns early when the flag is already clear, so opening the panel again writes nothing.
  if (!isNewInCharacter()) return;
  setisNewInCharacter(false);
  if (skinSelectionButton) eng::setActive(skinSelectionButton->find("New"), false);
}

// Toggles on the panel's active state. Opening saves the rig's pose and moves it to look at the
// character; closing brings the rig back to that pose and then lets it follow again.
void gameManager::OpenCloseCharacterPanel() {
  if (!characterPanel || !camFollow) return;
  auto* tweens = world().get<eng::TweenSystem>();
  eng::Transform& rig = camFollow->transform();
  eng::Object* sheet = characterPanel->childCount() > 0 ? characterPanel->child(0) : nullptr;
  auto* sheetRect = sheet ? sheet->getComponent<eng::RectTransform>() : nullptr;
  eng::Ref<gameManager> self(this);
  if (!characterPanel->activeSelf()) {
    campos = rig.position();
    camRot = rig.rotation();
    // Following moves the rig on every physics step and would fight the tweens below, so it is off
    // while the panel is open. The pose is saved first because the tweens overwrite it.
    camFollow->setEnabled(false);
    characterPanel->setActive(true);
    DisableNewLableCharacter();  // the player is looking at the new character now
    if (tweens) {
      tweens->rotate(rig, eng::Vec3(35.0f, 0.0f, 0.0f), kPanelSeconds);
      // The rig goes 2 units above the spine: a spine at height 1.5 puts it at 3.5.
      if (Player* p = getPlayer(); p && p->spine)
        tweens->moveY(rig, p->spine->transform().position().y + 2.0f, kPanelSeconds);
      if (welcomeScreen) eng::tweenAlpha(*tweens, *welcomeScreen, 0.0f, kPanelSeconds);
      if (sheetRect) eng::tweenAnchorPosY(*tweens, *sheetRect, 0.0f, kPanelSeconds);
    }
    setisUIClosed(false);
    return;
  }
  // With no tweens the closed state is set in one go, including the steps the completion callbacks
  // would have done.
  if (tweens == nullptr) {
    rig.setRotation(camRot);
    rig.setPosition(campos);
    camFollow->setEnabled(true);
    characterPanel->setActive(false);
    invoke("uiOpenFlag", 0.05f);
    return;
  }
  // Following starts again only once the turn back is over, so it does not pull at the rig during
  // the tween.
  tweens->rotate(rig, camRot, kPanelSeconds).onComplete([self] {
    if (!self || !self->camFollow) return;
    self->camFollow->setEnabled(true);
    self->camFollow->transform().setLocalRotation(self->camRot);
  });
  tweens->move(rig, campos, kPanelSeconds).onComplete([self] {
    if (self && self->camFollow) self->camFollow->transform().setPosition(self->campos);
  });
  if (welcomeScreen) eng::tweenAlpha(*tweens, *welcomeScreen, 1.0f, kPanelSeconds);
  if (sheetRect) {
    // The panel is hidden only after the sheet has slid out; hiding it at the start would cut the
    // slide off.
    eng::tweenAnchorPosY(*tweens, *sheetRect, -2000.0f, kPanelSeconds).onComplete([self] {
      if (!self) return;
      eng::setActive(self->characterPanel, false);
      self->invoke("uiOpenFlag", 0.05f);
    });
  } else {
    characterPanel->setActive(false);
    invoke("uiOpenFlag", 0.05f);
  }
}

void gameManager::ChangeCharacter(int id, bool on) {
  if (!on) return;
  EnableCharacter(id);
  // Quick switches leave one pending call, timed from the last: picks at 0 s and 0.1 s open the
  // colour picker once, at 0.3 s.
  cancelInvoke("enableColroPicker");
  invoke("enableColroPicker", kColorPickerDelay);
}

void gameManager::enableColroPicker() {
  eng::setActive(colorpicker, true);
}

// Swaps the regular character for a creative one, or back when on is false. It works only in
// normal levels and never calls setcharacterId for the creative one, so the regular choice
// survives.
void gameManager::SelectCreativeCharacter(int index, bool on) {
  if (!state().isNormalLevel()) return;
  // Looked up before anything is hidden, so a bad index cannot leave the level without a
  // character.
  Player* creative = on ? at(creativeCharacter, index) : nullptr;
  if (on && creative == nullptr) return;  // no such creative character: nothing changes
  for (size_t j = 0; j < player_list.size(); ++j) {
    if (player_list[j]) player_list[j]->object().setActive(false);
    if (j < skeletonCam.size() && skeletonCam[j]) skeletonCam[j]->object().setActive(false);
  }
  for (size_t j = 0; j < creativeCharacter.size(); ++j) {
    if (creativeCharacter[j]) creativeCharacter[j]->object().setActive(false);
    if (j < creativeSkeleton.size() && creativeSkeleton[j])
      creativeSkeleton[j]->object().setActive(false);
  }
  // All creative characters are hidden by now, so EnableCharacter only has to bring back the
  // regular one along with its view and camera target.
  if (!on) {
    creativeCharIndex = -1;
    EnableCharacter(characterId());
    return;
  }
  creativeCharIndex = index;
  creative->object().setActive(true);
  if (SkeletonBreakLogic* view = at(creativeSkeleton, index)) view->object().setActive(true);
  if (camFollow) camFollow->target = creative->spine;
  cancelInvoke("enableColroPicker");
  invoke("enableColroPicker", kColorPickerDelay);
}

}  // namespace game
