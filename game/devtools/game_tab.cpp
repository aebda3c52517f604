// The "Game" tab of the developer overlay: the footage and testing switches.
#include "game/devtools/game_tab.h"

#include <imgui.h>

#include "engine/core/world.h"
#include "engine/devtools/dev_overlay.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/flow/gameManager.h"
#include "game/services/level_state.h"
#include "game/services/tunables.h"
#include "game/settings/Settings.h"
#include "game/weapons/weapon_catalogue.h"

namespace game {

namespace {

constexpr const char* kTabName = "Game";
// The panel closes like any other: the tap that closed it must not fling.
constexpr float kReleaseDelay = 0.05f;

// Each run reads the live values afresh and acts on a widget in the run that changes it. The
// overlay keeps the callback leading here, so the reference may be empty by then and is checked
// first.
void drawTab(const eng::Ref<gameManager>& ref) {
  gameManager* gm = ref.get();
  if (gm == nullptr) {
    ImGui::TextUnformatted("No level loaded.");
    return;
  }
  ImGui::Text("Level %d   coins %d   bones %d", gm->state().level, gm->COINS(), gm->BoneCount());
  if (gm->isTimerLevel) ImGui::Text("Timer %.1f / %.0f s", gm->timer, gm->maxTimer);

  ImGui::Separator();
  // Checkbox edits this copy and returns true only when clicked; the game's own value changes
  // through the calls below.
  bool ua = gm->tunables().isUaBuild;
  if (ImGui::Checkbox("UA build (rewards at once, no interstitials)", &ua)) {
    // The scene's toggle shows the value and calls OnIsUaBuild; without it, call directly.
    if (gm->uabuildToggle)
      gm->uabuildToggle->setIsOn(ua);
    else
      gm->OnIsUaBuild(ua);
  }
  // With no Settings the box shows blood as on. DisableBlood and DisableUI each get the new state
  // of their box, so ticking passes true.
  const Settings* settings = Settings::of(gm->world());
  bool blood = settings == nullptr || settings->blood();
  if (ImGui::Checkbox("Blood", &blood)) gm->DisableBlood(blood);
  bool ui = gm->isUIEnabled;
  if (ImGui::Checkbox("Interface", &ui)) gm->DisableUI(ui);
  bool small = gm->smallLevel && gm->smallLevel->activeSelf();
  // Switching needs both the room and its camera reference. BeginDisabled runs whatever the
  // condition, so EndDisabled must too.
  ImGui::BeginDisabled(!gm->smallLevel || !gm->smallLevelCamRef);
  if (ImGui::Checkbox("Small room", &small)) {
    if (small)
      gm->toggleSmallRoom();
    else
      gm->NormalRoom();
  }
  ImGui::EndDisabled();
  // Footage with the room and the character in colours of one's own.
  ImGui::SameLine();
  ImGui::BeginDisabled(!gm->colorpicker);
  if (ImGui::Button("Colour panel")) gm->enableColroPicker();
  ImGui::EndDisabled();

  ImGui::Separator();
  ImGui::TextUnformatted("Level jumps");
  if (ImGui::Button("Next level")) gm->ChangeToNextLevel();
  ImGui::SameLine();
  if (ImGui::Button("Boss")) gm->LoadBossLevel();
  ImGui::SameLine();
  if (ImGui::Button("Multiplier")) gm->LoadMultiplierLevel();
  if (ImGui::Button("Bonus")) gm->LoadBonusLevel();
  ImGui::SameLine();
  if (ImGui::Button("Bonus hit")) gm->LoadBonusHitLevel();
  ImGui::SameLine();
  if (ImGui::Button("Complete level")) gm->levelComplete(0.0f);

  ImGui::Separator();
  ImGui::TextUnformatted("Weapons");
  // Four buttons to a row: nine weapons give rows of 4, 4 and 1. The index selects the weapon and
  // also serves as ImGui id, keeping buttons with equal names apart.
  for (size_t i = 0; i < gm->weapons().weaponName.size(); ++i) {
    if (i % 4 != 0) ImGui::SameLine();
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::Button(gm->weapons().weaponName[i].c_str()))
      gm->DEV_SelectWeapon(static_cast<int>(i));
    ImGui::PopID();
  }

  ImGui::Separator();
  if (ImGui::Button("+1000 coins")) gm->AddCoins();
  ImGui::SameLine();
  if (ImGui::Button("Clear saved data")) gm->CleareAllData();
  ImGui::TextDisabled("Keys: N next level, L complete, C clear data");
}

}  // namespace

GameTab::GameTab(eng::DevOverlay& overlay) : overlay_(overlay) {}

bool GameTab::isOpen() const {
  return overlay_.isOpen();
}

// Must be called repeatedly, since closing is noticed by comparing with the state the previous
// call stored. The flag lives on the gameManager, so each one adds its tab once.
void GameTab::sync(gameManager& gm) {
  if (!gm.devTabAdded) {
    gm.devTabAdded = true;
    eng::Ref<gameManager> ref(&gm);
    overlay_.addPanel(kTabName, [ref] { drawTab(ref); });
  }
  const bool open = overlay_.isOpen();
  if (gm.devPanel && gm.devPanel->activeSelf() != open) gm.devPanel->setActive(open);
  // While open, each call cancels a pending uiOpenFlag, so reopening within the 0.05 s delay
  // leaves no late call. After closing, only the first call schedules it; the next finds
  // devOverlayWasOpen false.
  if (open) {
    gm.setisUIClosed(false);
    gm.cancelInvoke("uiOpenFlag");
  } else if (gm.devOverlayWasOpen) {
    gm.invoke("uiOpenFlag", kReleaseDelay);
  }
  gm.devOverlayWasOpen = open;
}

}  // namespace game
