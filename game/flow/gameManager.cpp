/*
 * Drives one scene of the game from load to restart. On awake the manager hands its scene
 * references to the weapon and economy services, listens to the bone and copy counts, and
 * registers itself for the roles other objects look up. On start it fits the camera and runs
 * LoadGame, which picks a normal, boss, multiplier or bonus level from saved progress, spawns its
 * template and lays out the interface. A tap then calls startGame; the counts reaching zero end
 * the run, and restartGame reloads the scene. Level kinds live in the world's LevelState and
 * progress in SavedProgress, so a choice made before the reload decides what the next load builds.
 */
#include "game/flow/gameManager.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include <fmt/format.h>

#include "engine/audio/audio.h"
#include "engine/content/library.h"
#include "engine/content/template.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "engine/puppet/animator.h"
#include "engine/puppet/puppet.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_tween.h"
#include "engine/ui/widgets.h"
#include "game/characters/CharacterSelectionPanel.h"
#include "game/characters/characterBubble.h"
#include "game/constants.h"
#include "game/flow/camFollow.h"
#include "game/flow/room_sides.h"
#include "game/level_objects/BonusLevelHanger.h"
#include "game/level_objects/PlateformScript.h"
#include "game/ragdoll/BoneDragger.h"
#include "game/ragdoll/Player.h"
#include "game/ragdoll/SkeletonBreakLogic.h"
#include "game/rewards/FloatExtensions.h"
#include "game/rewards/GemMagnetEffect.h"
#include "game/rewards/rewardMeter.h"
#include "game/services/ad_services.h"
#include "game/services/advert.h"
#include "game/services/analytics.h"
#include "game/services/content_access.h"
#include "game/services/economy.h"
#include "game/services/interface_gate.h"
#include "game/services/level_state.h"
#include "game/services/roles.h"
#include "game/services/roster.h"
#include "game/services/saved_progress.h"
#include "game/services/tunables.h"
#include "game/services/tutorial_hints.h"
#include "game/settings/Settings.h"
#include "game/weapons/AttackPanelScript.h"
#include "game/weapons/Guns.h"
#include "game/weapons/pickWeapone.h"
#include "game/weapons/weapon_catalogue.h"

namespace game {

namespace {

// The interface gate's hold that isUIClosed writes.
constexpr const char* kUiClosedHold = "isUIClosed";
// Clock of a multiplier level, in seconds; the other level kinds take theirs from the
// duration_of_lvls tunable.
constexpr int kMultiplierTimer = 50;
// A phone taller than this (height / width) gets a wider view.
constexpr float kTallScreenRatio = 1.9f;
// Added to the vertical view angle only; start() lowers the fitted aspect to match, so the width
// of the play area shown stays the same.
constexpr float kTallScreenExtraFov = 10.0f;
// The play area the rooms are composed for: a portrait phone's, 9:16.
constexpr float kPlayAreaAspect = 9.0f / 16.0f;
// Scale at which the wipe counts as fully open: FadeOut grows the wipe to it, and NextRestartGame
// begins there and shrinks back to 1.
constexpr float kWipeScale = 50.0f;
// Camera shake amplitude, world units.
constexpr float kShakeStrength = 0.125f;
// Lifetimes of the effect copies and the body-slam size after a weapon hit.
constexpr float kBloodSeconds = 2.0f;
constexpr float kBodySlamSeconds = 1.0f;
constexpr float kWeaponSlamScale = 0.4f;

// A repeatable draw from [lo, hi) seeded with `seed`, leaving the shared sequence as it was.
int seededDraw(int seed, int lo, int hi) {
  // The shared generator is borrowed and put back, so a level's room can be worked out many times
  // over (levelPathFor and LoadGame both do) without shifting the random numbers that play draws.
  eng::Random& rng = eng::Random::shared();
  const eng::Random::State saved = rng.state();
  rng.seed(seed);
  // The upper end is excluded: bounds of 3 and 11 give 3 to 10.
  const int value = rng.range(lo, hi);
  rng.setState(saved);
  return value;
}

// How far the clear middle of a round wipe picture reaches, as a share of its half-width
// (0 for a picture without one): read from the picture's middle row.
float clearHoleShare(const eng::Sprite& sprite) {
  eng::Texture* t = sprite.texture.get();
  // The 0 given here keeps the wipe drawn at every scale: showWipeOnlyWhereVisible then measures a
  // hole of radius 0, which never reaches past the screen's corners.
  if (t == nullptr || t->coverageOnly || t->width < 2 || t->height < 1 || !t->ensurePixels())
    return 0.0f;
  const int half = t->width / 2;
  // Index of the middle row's first texel. Texels take four bytes with the coverage in the last,
  // hence the "* 4 + 3" below. The walk goes right from the centre until a texel is not fully
  // clear or the row ends.
  const size_t row = static_cast<size_t>(t->height / 2) * static_cast<size_t>(t->width);
  int clear = 0;
  while (clear < half && t->rgba[(row + static_cast<size_t>(half + clear)) * 4 + 3] == 0) ++clear;
  // The nearest coloured texel in any direction, from the few around that reach: the
  // edge is drawn from a grid, and filtering reads a texel from up to one away.
  const float cx = static_cast<float>(t->width) * 0.5f, cy = static_cast<float>(t->height) * 0.5f;
  // Distance from the centre to the middle of the first coloured texel on the row. With an even
  // width of 512 and 100 clear texels that is 100.5; the scan below can only lower it.
  float nearest = static_cast<float>(clear) + 0.5f;
  // Two texels beyond the row's reach is as far as the scan looks, which keeps it to a small
  // square about the centre instead of the whole picture.
  const int reach = clear + 2;
  for (int y = std::max(0, t->height / 2 - reach); y < std::min(t->height, t->height / 2 + reach);
       ++y)
    for (int x = std::max(0, half - reach); x < std::min(t->width, half + reach); ++x) {
      const size_t at =
          static_cast<size_t>(y) * static_cast<size_t>(t->width) + static_cast<size_t>(x);
      if (t->rgba[at * 4 + 3] == 0) continue;
      nearest = std::min(nearest, glm::length(eng::Vec2(static_cast<float>(x) + 0.5f - cx,
                                                        static_cast<float>(y) + 0.5f - cy)));
    }
  // The margin of 1.5 texels makes the hole count as slightly smaller than it is, so the picture
  // is never switched off while an edge could still show. For the 512 wide example, (100.5 - 1.5)
  // / 256 gives about 0.387. A hole smaller than the margin becomes 0.
  return std::max(nearest - 1.5f, 0.0f) / static_cast<float>(half);
}

// The wipe picture's clear-hole share, read once as a wipe starts (0 without a picture).
float wipeHoleShare(eng::Object& wipe) {
  // Scanning texels is too much work for each frame, so the callers keep this share and pass it to
  // each update of the tween.
  auto* image = wipe.getComponent<eng::Image>();
  return image != nullptr && image->sprite ? clearHoleShare(*image->sprite) : 0.0f;
}

// Once the wipe's hole is wider than the screen the wipe shows nothing, yet its quad would
// still be blended over every pixel: its picture is switched off while that holds.
void showWipeOnlyWhereVisible(eng::Object& wipe, float holeShare, const eng::UiSystem* ui) {
  auto* image = wipe.getComponent<eng::Image>();
  auto* rect = wipe.getComponent<eng::RectTransform>();
  if (image == nullptr || rect == nullptr || ui == nullptr || !image->sprite) return;
  const eng::Rect box = rect->screenRect();
  // Radius of the hole on screen. The shorter side is used, so a box that is not square gives the
  // narrower hole and the picture stays on rather than going off early.
  const float hole = holeShare * 0.5f * std::min(box.width(), box.height());
  const eng::Vec2 c = box.center(), screen = ui->screenSize();
  // A round hole hides its rim only when it reaches beyond the corner farthest from its centre. On
  // a 1080 by 1920 screen with the wipe centred that corner is about 1101 away; a share of 0.5
  // passes it once the box's shorter side exceeds about 4406.
  float farthest = 0.0f;
  for (const eng::Vec2 corner :
       {eng::Vec2(0.0f), eng::Vec2(screen.x, 0.0f), eng::Vec2(0.0f, screen.y), screen})
    farthest = std::max(farthest, glm::length(corner - c));
  // Written in both directions, so a shrinking wipe gets its picture back in the update where the
  // rim returns to the screen.
  image->setEnabled(hole <= farthest);
}

// Steps from a label or icon to the box that holds it, two levels up. Gives null when the
// component or either parent is absent, so callers test the result.
eng::Object* grandParent(eng::Component* c) {
  if (c == nullptr || c->object().parent() == nullptr) return nullptr;
  return c->object().parent()->parent();
}

}  // namespace

// ---- Free functions ----------------------------------------------------------------------

// Levels below this play the rooms in order; later ones draw a room from the range.
constexpr int kOrderedLevels = 12;
// Room indices start at 0, so the drawn rooms are 3 to 10, which are the templates Level-4 to
// Level-11.
constexpr int kFirstDrawnRoom = 3;
constexpr int kDrawnRoomEnd = 11;  // excluded

// The objects LoadGame reads the camera's clamp and the room's bounds from.
constexpr const char* kMinCameraY = "minCameraY";
// levelTemplates lists these same names as the children each room needs, so the lookup and the
// list change together when a name is edited here.
constexpr const char* kMaxCameraY = "maxCameraY";
constexpr const char* kLeftWall = "room/wall-Left";
constexpr const char* kRightWall = "room/wall-right";
constexpr const char* kCeiling = "room/CEIL-Floor_07";
constexpr const char* kFloor = "room/Floor-Plateform";

// Levels count from 1 and rooms from 0: level 1 plays room 0 and level 11 plays room 10. From
// level 12 on, the level number seeds the draw, so replaying a level brings back the same room.
int roomIndexForLevel(int level) {
  if (level < kOrderedLevels) return level - 1;
  return seededDraw(level, kFirstDrawnRoom, kDrawnRoomEnd);
}

// Template files count from 1, so room 3 is "Levels/Level-4".
std::string roomTemplatePath(int room) {
  return fmt::format("Levels/Level-{}", room + 1);
}

// The entry -1 stands for the bonus-hit variant; other entries name a numbered child of the bonus
// template.
std::string bonusChildName(int entry) {
  return entry == -1 ? std::string("Bonus-Hit") : fmt::format("Bonus-{}", entry);
}

// Gathers the templates that the level choice below can ask for, each with the reasons it is
// needed and the children it must contain. It follows the same tables and path helpers as
// LoadGame, so a new kind of level has to be added here as well.
std::vector<LevelTemplate> levelTemplates() {
  const std::vector<std::string> room = {kMinCameraY, kMaxCameraY, kLeftWall,
                                         kRightWall,  kCeiling,    kFloor};
  std::vector<LevelTemplate> out;
  auto add = [&](const std::string& path, const std::string& why) {
    // One path can be wanted for several reasons and is kept as one entry. Room 3, for example,
    // ends up with "level 4, levels from 12 (a drawn room)", plus a boss reason if the table names
    // it.
    for (LevelTemplate& t : out)
      if (t.path == path) {
        t.why += ", " + why;
        return;
      }
    out.push_back({path, why, room});
  };
  for (int level = 1; level < kOrderedLevels; ++level)
    add(roomTemplatePath(roomIndexForLevel(level)), fmt::format("level {}", level));
  for (int r = kFirstDrawnRoom; r < kDrawnRoomEnd; ++r)
    add(roomTemplatePath(r), fmt::format("levels from {} (a drawn room)", kOrderedLevels));
  // Boss entries are room numbers counted from 1, hence the "- 1". The entry -1 means a multiplier
  // level, whose template is added separately below.
  for (int entry : kBossTable)
    if (entry >= 0) add(roomTemplatePath(entry - 1), "a boss level");
  add(kMultiplierLevelPath, "a multiplier level");
  add(kBonusLevelPath, "a bonus level");
  // Refers to the entry just added, so nothing may be added to the list while this reference is in
  // use: growing the vector could move its elements.
  LevelTemplate& bonus = out.back();
  for (int entry : kBonusTable) {
    std::string child = bonusChildName(entry);
    // Several table entries may name the same child; it is listed once, after the names shared
    // with the rooms.
    if (std::find(bonus.children.begin(), bonus.children.end(), child) == bonus.children.end())
      bonus.children.push_back(child);
  }
  return out;
}

// Reads the table in order, then keeps going past its end with a draw seeded by the index, so a
// given index gives the same entry on each load. A negative index reads the first entry.
int bossTableEntry(int index) {
  constexpr int n = static_cast<int>(std::size(kBossTable));
  if (index >= n) index = seededDraw(index, 0, n);
  return kBossTable[index < 0 ? 0 : index];
}

// The same rule as bossTableEntry, on the bonus table: in order first, then a repeatable draw,
// with negative indices reading the first entry.
int bonusTableEntry(int index) {
  constexpr int n = static_cast<int>(std::size(kBonusTable));
  if (index >= n) index = seededDraw(index, 0, n);
  return kBonusTable[index < 0 ? 0 : index];
}

// A scheduled special level counts as special only until it is recorded as played. With level 6
// scheduled, a last played level of 0 makes it special, while 6 or more turns it into a normal
// level. The developer controls write 0 for this reason.
bool isSpecialLevel(const LevelSchedule& schedule, int level, int lastMasterLevel) {
  return lastMasterLevel < level && schedule.isSpecial(level);
}

// Whole minutes and the rest in seconds, each padded to two digits: 75.4 becomes "01:15s".
std::string timerText(float seconds) {
  const long minutes = static_cast<long>(std::floor(seconds / 60.0f));
  // The "00" pattern shows the float seconds rounded to the nearest whole number.
  const long secs = std::lround(std::fmod(seconds, 60.0f));
  return fmt::format("{:02d}:{:02d}s", minutes, secs);
}

// ---- Construction and the world's services ------------------------------------------------

gameManager::gameManager() = default;
gameManager::~gameManager() = default;

// Const, yet it returns a state that can be written: the LevelState belongs to the world and not
// to this object. Its level kind flags can thus be set before a scene load and read by the next
// manager.
LevelState& gameManager::state() const {
  // The game's services are installed with its component types, so a world that can
  // hold a gameManager has them.
  LevelState* s = levelState(world());
  assert(s != nullptr && "the world has no LevelState: installServices was not run");
  return *s;
}

// The call names its namespace because, inside the class, this method hides the free function it
// forwards to.
const Tunables& gameManager::tunables() const {
  return game::tunables(world());
}

// Callable only in a world whose services are installed, like state().
Economy& gameManager::economy() const {
  Economy* e = Economy::of(world());
  assert(e != nullptr && "the world has no Economy: installServices was not run");
  return *e;
}

// ---- Coins, daily bonus and rating (the Economy) ---------------------------------------------

int gameManager::getMultiplierCoins() const {
  // Both values are set together by the loaders, so the worth is judged by the time left against
  // the same level's full clock.
  return Economy::levelWorth(timer, maxTimer);
}
// The methods of this group hold no coin logic of their own. They stay on the manager because
// scene bindings and other code reach the economy by these names.
void gameManager::creditLevelReward(int coins) {
  economy().creditLevelReward(coins);
}
void gameManager::DailyRewards() {
  economy().offerDailyGift();
}
// The second argument is ignored; the status and the multiplier decide the claim.
void gameManager::giveDailyBonus(const std::string& status, const std::string&, int multiplier) {
  economy().claimDailyGift(status, multiplier);
}
// The plain claim for a button binding, which has no arguments to pass: it counts as a success at
// the single amount.
void gameManager::giveDailyBonus() {
  economy().claimDailyGift("success", 1);
}
void gameManager::disableDailyBonusPanel() {
  economy().hideDailyBonusPanel();
}
void gameManager::ratingPanelLogic() {
  economy().offerRating();
}
void gameManager::RateUs() {
  economy().rate();
}

// ---- Weapons (the WeaponCatalogue) -------------------------------------------------------------

WeaponCatalogue& gameManager::weapons() const {
  WeaponCatalogue* w = WeaponCatalogue::of(world());
  assert(w != nullptr && "the world has no WeaponCatalogue: installServices was not run");
  return *w;
}
// The weapon methods pass straight on to the catalogue, which holds the selection; the manager
// keeps no second copy that could drift from it.
void gameManager::SelectWeapon(int id) {
  weapons().SelectWeapon(id);
}
void gameManager::DEV_SelectWeapon(int id) {
  weapons().DEV_SelectWeapon(id);
}
void gameManager::OpenCloseWeaponeMenu() {
  weapons().OpenCloseWeaponeMenu();
}
void gameManager::UpdateWeaponStastitics() {
  weapons().UpdateWeaponStastitics();
}
void gameManager::DisableNewLableWeapon() {
  weapons().DisableNewLableWeapon();
}
// Read from the catalogue at each call, so a change of weapon shows at once.
int gameManager::selectedWeapon() const {
  return weapons().selectedWeaponeId;
}
bool gameManager::weaponWaits() const {
  return weapons().weaponWaits();
}
const WeaponDef* gameManager::weaponDef(int id) const {
  return weapons().def(id);
}
void gameManager::prepareThrown(eng::Object& copy, int id) const {
  weapons().prepareThrown(copy, id);
}

// ---- Saved progress -------------------------------------------------------------------------

SavedProgress& gameManager::progress() const {
  return SavedProgress::of(world());
}

// This accessor and those below read or write the world's SavedProgress on each call. Nothing is
// cached here, so values written just before a scene reload are the ones the next load reads.
int gameManager::COINS() const {
  return progress().get(prefs::kCoins);
}
void gameManager::setCOINS(int v) {
  progress().set(prefs::kCoins, v);
}
int gameManager::characterId() const {
  return progress().get(prefs::kCharId);
}
void gameManager::setcharacterId(int v) {
  progress().set(prefs::kCharId, v);
}
// Holds the selection to return to while another character is on trial; -1 means no trial is
// running.
int gameManager::temp_characterId() const {
  return progress().get(prefs::kTempCharId);
}
void gameManager::settemp_characterId(int v) {
  progress().set(prefs::kTempCharId, v);
}
// Runs in a row with one character, kept within 1 to 3 by startGame.
int gameManager::_charChoosenCount() const {
  return progress().get(prefs::kCharChoosenCount);
}
void gameManager::set_charChoosenCount(int v) {
  progress().set(prefs::kCharChoosenCount, v);
}
// The character of the last started run; startGame compares it with the current one to decide
// whether the count begins again.
int gameManager::_lastCharId() const {
  return progress().get(prefs::kLastCharId);
}
void gameManager::set_lastCharId(int v) {
  progress().set(prefs::kLastCharId, v);
}
bool gameManager::isNewInCharacter() const {
  return progress().get(prefs::kIsNewChar);
}
void gameManager::setisNewInCharacter(bool v) {
  progress().set(prefs::kIsNewChar, v);
}
bool gameManager::isNewInWeapon() const {
  return progress().get(prefs::kIsNewWeapon);
}
void gameManager::setisNewInWeapon(bool v) {
  progress().set(prefs::kIsNewWeapon, v);
}
int gameManager::_CharProgressionIndex() const {
  return progress().get(prefs::kCharProgressionIndex);
}
void gameManager::set_CharProgressionIndex(int v) {
  progress().set(prefs::kCharProgressionIndex, v);
}
int gameManager::nextUnlockCharacter() const {
  return progress().get(prefs::kNextUnlockCharacter);
}
void gameManager::setnextUnlockCharacter(int v) {
  progress().set(prefs::kNextUnlockCharacter, v);
}
float gameManager::charProgress() const {
  return progress().get(prefs::kCharProgress);
}
void gameManager::setcharProgress(float v) {
  progress().set(prefs::kCharProgress, v);
}
std::string gameManager::unlocked_char_IDS() const {
  return progress().get(prefs::kUnlockedCharIds);
}
void gameManager::setunlocked_char_IDS(const std::string& v) {
  progress().set(prefs::kUnlockedCharIds, v);
}
std::string gameManager::unlocked_Weapon_IDS() const {
  return progress().get(prefs::kUnlockedWeapon);
}
void gameManager::setunlocked_Weapon_IDS(const std::string& v) {
  progress().set(prefs::kUnlockedWeapon, v);
}
// Grows by one with each bonus level loaded and is never wrapped here; bonusTableEntry copes with
// indices past its table.
int gameManager::bonusLevelId() const {
  return progress().get(prefs::kBonusId);
}
void gameManager::setbonusLevelId(int v) {
  progress().set(prefs::kBonusId, v);
}
// The highest special level already used up, as isSpecialLevel reads it: a level at or below this
// number plays as a normal one.
int gameManager::lastMasterLevel() const {
  return progress().get(prefs::kLastBonusPlayed);
}
void gameManager::setlastMasterLevel(int v) {
  progress().set(prefs::kLastBonusPlayed, v);
}
// A position in the boss table, not a room number; bossEntry turns it into one.
int gameManager::bossLevelIndex() const {
  return progress().get(prefs::kBossLevelIndex);
}
void gameManager::setbossLevelIndex(int v) {
  progress().set(prefs::kBossLevelIndex, v);
}
// Picks the kind of the next special level: true for a boss or multiplier level, false for a bonus
// level. loadBonusType sets it to true, so a boss type follows a bonus.
bool gameManager::masterLevel_IS_BOSS() const {
  return progress().get(prefs::kIsMasterLevelBoss);
}
void gameManager::setmasterLevel_IS_BOSS(bool v) {
  progress().set(prefs::kIsMasterLevelBoss, v);
}
// When set, loadNormal starts the routine that puts an enemy on a platform of the room.
bool gameManager::spawnEnemyCharacter() const {
  return progress().get(prefs::kSpawnEnemy);
}
void gameManager::setspawnEnemyCharacter(bool v) {
  progress().set(prefs::kSpawnEnemy, v);
}
// The platform chosen for the enemy, kept so that a replay can use it again; -1 means none is
// chosen yet.
int gameManager::ePlateformIndex() const {
  return progress().get(prefs::kEnemyPlateformName);
}
void gameManager::setePlateformIndex(int v) {
  progress().set(prefs::kEnemyPlateformName, v);
}

// ---- Roster and bone count ---------------------------------------------------------------------

Player* gameManager::getPlayer() const {
  // A creative index other than -1 overrides the saved character. An index outside its list gives
  // null and does not fall back to the other list, so callers must test the result.
  if (creativeCharIndex != -1) {
    if (creativeCharIndex < 0 || creativeCharIndex >= static_cast<int>(creativeCharacter.size()))
      return nullptr;
    return creativeCharacter[static_cast<size_t>(creativeCharIndex)].get();
  }
  const int id = characterId();
  if (id < 0 || id >= static_cast<int>(player_list.size())) return nullptr;
  return player_list[static_cast<size_t>(id)].get();
}

int gameManager::BoneCount() const {
  return state().BoneCount();
}

// The count belongs to the LevelState, whose listener set in awake brings the new value back to
// boneCountChanged. Writing the label directly would skip the end of the run.
void gameManager::setBoneCount(int v) {
  state().setBoneCount(v);
}

// One half of the win check. The label follows each value, but only exactly 0 kills the puppet. If
// copies are still alive at that point the level goes on, and miniPlayerCountChanged wins it when
// the last one falls.
void gameManager::boneCountChanged(int v) {
  if (boneCountText) boneCountText->text = std::to_string(v);
  if (v != 0) return;
  Player* player = getPlayer();
  if (player) player->setPuppetState(eng::PuppetMaster::kDead);
  // The gameStarted test keeps a count that reaches 0 outside a run from winning the level.
  if (state().gameStarted && state().miniPlayersAlive() == 0) levelComplete(1.0f);
}

// The other half of the win check. With 2 copies left and no bones, the call with 0 wins; with 0
// copies and 3 bones left nothing happens here, and boneCountChanged wins at the last bone.
void gameManager::miniPlayerCountChanged(int alive) {
  if (miniPlayerText) miniPlayerText->text = std::to_string(alive);
  // The last copy killed with every bone broken wins the level; with bones left, the
  // last bone's break does.
  if (alive == 0 && state().BoneCount() <= 0 && state().gameStarted) levelComplete(1.0f);
}

// ---- Creation and start-up
// -----------------------------------------------------------------------

gameManager* levelFlow(const eng::World& world) {
  // Finds the manager through the role it takes in playRoles, so there is nothing to rely on
  // before its awake has run.
  return role<gameManager>(world);
}

void gameManager::playRoles() {
  // The ragdolls, obstacles, weapons and panels of this scene ask it for the active
  // character and its looks, the level's reactions to a hit, the weapon held and the
  // run's start; bindings with no target call it.
  eng::World& w = world();
  playRole<ControlledCharacter>(w, *this, *this);
  playRole<HitReactions>(w, *this, *this);
  playRole<WeaponHold>(w, *this, *this);
  playRole<RunControl>(w, *this, *this);
  playRole<LevelLooks>(w, *this, *this);
  playRole<gameManager>(w, *this, *this);
  // The explosions member plays its own role and not the manager. It gets its world before the
  // role is handed out, so whoever looks the role up finds it ready.
  explosions.setWorld(w);
  playRole<ExplosionEffects>(w, *this, explosions);
}

// Prepares what start relies on. The services get the scene's references before LoadGame uses
// them, the listeners are in place before start fills the bone count, and the saved character is
// settled before the level is built around it.
void gameManager::awake() {
  weapons().show({eng::Ref<eng::Component>(this), weaponCatalogue, weapon_list, weaponeParent,
                  weaponePanel, weaponeCenterButton, weaponUnlockPanel, weaponMaterial,
                  levelNumberLabels, isWeaponTutorialDone});
  economy().show({eng::Ref<eng::Component>(this), currencyText, dailyBonusPanel, ratingPanel,
                  weaponUnlockPanel, characterPanel});
  fillCharacterViews();
  progress().setRosterSize(static_cast<int>(player_list.size()));
  // The difficulty is set on the scene's manager but read from the shared state, so it is copied
  // over at each scene load.
  state().gameDifficulty = gameDifficulty;
  // Whoever lowers the count (the ragdoll, mostly) lowers the level state's; this scene
  // shows it and ends the run.
  state().setBoneCountListener(eng::Ref<eng::Component>(this),
                               [this](int v) { boneCountChanged(v); });
  // The listener is tied to a reference to this component as well as to the callback, because the
  // LevelState belongs to the world and not to the scene's manager.
  state().setMiniPlayerListener(eng::Ref<eng::Component>(this),
                                [this](int alive) { miniPlayerCountChanged(alive); });
  playRoles();
  // A character tried for one level gives the selection back at the next load.
  eng::logLine("Temp Character Id:{}", temp_characterId());
  // Has to happen before LoadGame, which chooses the ragdoll, its skeleton camera and the icon
  // from the saved character. Without a roster the same is done by hand: the kept selection is
  // written back and the slot reset to -1, so a later load does not restore it again.
  if (Roster* roster = Roster::of(world()))
    roster->endTrial();
  else if (const int temp = temp_characterId(); temp != -1) {
    setcharacterId(temp);
    settemp_characterId(-1);
  }
}

void gameManager::start() {
  if (auto* tweens = world().get<eng::TweenSystem>()) tweens->setCapacity(2000, 200);
  if (Settings* s = Settings::of(world()))
    s->apply();  // the frame rate (60, or 30 with the battery saver) and the rest
  else
    world().time().targetFrameRate = 60;

  cam = eng::Camera::main(world());
  if (cam) {
    // The resting place that ShakeCamera returns the camera to, so it is read here before a shake
    // can move it.
    defaultCamPos = cam->transform().localPosition();
    const eng::Vec2 screen = eng::screenSize(world());
    // Kept before the widening because the fit needs both angles. The aspect times the tangent of
    // half the angle is the visible half-width, which must not change: an angle of 60 widened to
    // 70 lowers the aspect from 0.5625 to about 0.464. Without widening the two tangents cancel
    // and it stays 9:16.
    const float composed = cam->fieldOfView;
    if (screen.x > 0.0f && screen.y / screen.x > kTallScreenRatio)
      cam->fieldOfView += kTallScreenExtraFov;
    // Any window keeps the whole width of the portrait play area at the composed view
    // (the tall-screen widening alone cuts the sides of a 9:21 phone); the zooms scale
    // the fitted view as they scale the plain one.
    cam->fitAspect = kPlayAreaAspect * std::tan(glm::radians(composed) * 0.5f) /
                     std::tan(glm::radians(cam->fieldOfView) * 0.5f);
    // The follower's default view is the fitted one, including any widening, so it must be set
    // after the lines above.
    if (camFollow) {
      camFollow->defaultView = cam->fieldOfView;
      if (eng::Object* weaponCam = camFollow->object().find("Main Camera/weaponCam"))
        if (auto* c = weaponCam->getComponent<eng::Camera>()) {
          // The weapon camera takes the same angle and aspect as the main one; otherwise what it
          // draws would not line up with the room on tall screens.
          c->fieldOfView = cam->fieldOfView;
          c->fitAspect = cam->fitAspect;
        }
    }
  }

  // Shows the current setting on the developer switch.
  if (uabuildToggle) uabuildToggle->setIsOn(tunables().isUaBuild);

  LoadGame();
  // startGame refuses to run unless the count is exactly kBoneCount, so each scene load has to
  // fill it again. The listener from awake writes the number on the label at the same time.
  setBoneCount(kBoneCount);

  // The group sits on the button's parent, so fading it takes in whatever else shares that parent.
  if (weaponeCenterButton && weaponeCenterButton->object().parent())
    weaponButtonCanvasGroup =
        weaponeCenterButton->object().parent()->getComponent<eng::CanvasGroup>();
  // The hint service gets the button's "Hand" child, which is found by name; a renamed child would
  // leave the hint without its hand.
  if (TutorialHints* hints = tutorialHints(world()); hints && weaponeCenterButton)
    hints->weaponButtonHand = weaponeCenterButton->object().find("Hand");

  handleAdRewards();
  // Comes after awake has given the catalogue its list and panel.
  weapons().wireEntries();

  // The panel's epic characters are appended, so ids already in the list keep their place ahead of
  // them.
  if (characterPanel)
    if (auto* panel = characterPanel->getComponent<CharacterSelectionPanel>())
      unlockCharacterByLevel.insert(unlockCharacterByLevel.end(), panel->epicCharId.begin(),
                                    panel->epicCharId.end());
  watchPanels();
}

// Every panel of the scene blocks play while it shows, whichever path shows or hides it.
// The attack panel is not one: it stays active, faded, while its powers run; its buttons
// are widgets, which the gate counts anyway.
void gameManager::watchPanels() {
  // With no gate nothing is watched, and isUIClosed then reports the interface as closed.
  InterfaceGate* gate = InterfaceGate::of(world());
  if (gate == nullptr) return;
  for (const eng::Ref<eng::Object>* panel :
       {&weaponePanel, &characterPanel, &devPanel, &dailyBonusPanel, &ratingPanel,
        &weaponUnlockPanel, &gameOverPanel, &levelCompletePanel, &unlockCharacterUI})
    gate->watch(panel->get());
}

// ---- LoadGame
// --------------------------------------------------------------------------------------

eng::Object* gameManager::spawn(const std::string& path) {
  // Recorded before the attempt, so the path stays known even when the spawn gives null. Callers
  // have to cope with null: the scene then runs on without a room.
  spawnedLevelPath = path;
  auto* access = world().get<ContentAccess>();
  if (access == nullptr) {
    eng::logLine("gameManager: no content to load '{}' from", path);
    return nullptr;
  }
  // A missing or broken template is a content error: the library logs where it is.
  return access->library().instantiate(path, world());
}

// Settles which boss table entry to play. A kind already set on the state, as the developer
// controls do, wins over the table: a multiplier level gives -1, and a forced boss level whose own
// entry is -1 takes the first entry instead.
int gameManager::bossEntry() const {
  const int entry = bossTableEntry(bossLevelIndex());
  if (state().isMultiplierLevel) return -1;
  if (state().isBossLevel) return entry == -1 ? kBossTable[0] : entry;
  return entry;
}

// Answers which template a level would load, without spawning or changing anything. It has to make
// the same choices as LoadGame and its three loaders, or skipUnplayableLevels would test a
// different template from the one played.
std::string gameManager::levelPathFor(int level) const {
  if (!isSpecialLevel(state().schedule(), level, lastMasterLevel()))
    return roomTemplatePath(roomIndexForLevel(level));
  if (!masterLevel_IS_BOSS()) return kBonusLevelPath;
  const int entry = bossEntry();
  return entry == -1 ? std::string(kMultiplierLevelPath) : roomTemplatePath(entry - 1);
}

// Far more levels than any content leaves unplayable in a row: past them there is
// nothing to play, and the saved level stays as it was.
constexpr int kMaxSkippedLevels = 1000;

// Walks up from the saved level to the first one whose template loads and saves that number. If
// level 14 is broken and 15 loads, 14 is reported and 15 is saved. When the search runs out, the
// saved level is left alone.
void gameManager::skipUnplayableLevels() {
  auto* access = world().get<ContentAccess>();
  if (access == nullptr) return;
  const int saved = progress().get(prefs::kLevel);
  for (int level = saved; level <= prefs::kMaxLevel && level - saved < kMaxSkippedLevels; ++level) {
    const std::string path = levelPathFor(level);
    eng::ContentErrors errors;
    if (access->library().loadTemplate(path, &errors)) {
      // Written only when the search has moved, so the usual load does not touch the saved value.
      if (level != saved) progress().set(prefs::kLevel, level);
      return;
    }
    access->reportUnplayable(level, path, errors);
  }
}

// Builds the level around the saved progress. The order matters: the level number first, then the
// loader that sets the kind, the clock and the room, then what reads those (the clock label, the
// camera limits, the bounds), and the player last.
void gameManager::LoadGame() {
  levelDuration = 0.0f;
  // May raise the saved level, so it has to come before the number is copied into the state.
  skipUnplayableLevels();
  state().level = progress().get(prefs::kLevel);

  economy().showBalance();
  FadeOut();

  if (isNewInCharacter() && skinSelectionButton)
    if (eng::Object* badge = skinSelectionButton->find("New")) badge->setActive(true);

  // Needed by loadNormal, which spawns this room; the special loaders choose their own template.
  levelId = roomIndexForLevel(state().level);

  Player* player = getPlayer();
  if (player) player->isTutorial = true;
  const int charId = characterId();
  // Only the selected character's skeleton camera is switched on here; an id outside the list
  // switches on none.
  if (charId >= 0 && charId < static_cast<int>(skeletonCam.size()) &&
      skeletonCam[static_cast<size_t>(charId)])
    skeletonCam[static_cast<size_t>(charId)]->object().setActive(true);

  // Asked once and kept. loadBonusType records the level as played, so asking again after the
  // loaders would call a bonus level normal and bring up the tutorial panel below.
  const bool special = isSpecialLevel(state().schedule(), state().level, lastMasterLevel());
  if (!special)
    loadNormal();
  else if (masterLevel_IS_BOSS())
    loadBossType();
  else
    loadBonusType();

  // The loaders have just set the clock, so the label is right before the first tick.
  if (timerLabel) timerLabel->text = timerText(timer);

  eng::Object* levelRoot = spawnedLevel.get();
  if (levelRoot) fillRoomSides(*levelRoot);
  // The clamp holds the lower limit in x and the upper in y, taken from two marker objects in the
  // room. If either marker is missing, the follower keeps the clamp it had.
  if (camFollow && levelRoot) {
    eng::Object* minY = levelRoot->find(kMinCameraY);
    eng::Object* maxY = levelRoot->find(kMaxCameraY);
    if (minY && maxY)
      camFollow->yClamp = eng::Vec2(minY->transform().position().y, maxY->transform().position().y);
    // On these levels the camera begins at the top of its range; the move takes no time, so it is
    // a jump sent through the tween system.
    if (LevelSchedule::in(state().schedule().cameraRiseLevels, state().level))
      if (auto* tweens = world().get<eng::TweenSystem>())
        tweens->moveY(camFollow->transform(), camFollow->yClamp.y, 0.0f);
  }
  if (camFollow && player) camFollow->target = player->spine;

  layOutProgressStrip();

  // The room is switched on before its walls are measured, and readBounds counts on the root
  // tested here.
  if (levelRoot) {
    levelRoot->setActive(true);
    readBounds();
  }

  // The ragdoll wakes after the room, its bounds and the camera target are in place, so its first
  // frame already finds them.
  if (player) player->object().setActive(true);

  const bool normal = !special;
  const LevelSchedule& schedule = state().schedule();
  if (normal && schedule.isTutorialLevel(state().level) && !state().gameStarted)
    eng::setActive(tutorialPanel, true);
  if (LevelSchedule::in(schedule.lowTutorialTextLevels, state().level) && tutorialText) {
    eng::Vec3 p = tutorialText->transform().localPosition();
    p.y = -135.0f;
    tutorialText->transform().setLocalPosition(p);
  }

  // These offers come last. A boss or bonus banner asked for earlier in this load waits for the
  // rating panel to go, so it does not cover it.
  DailyRewards();
  ratingPanelLogic();
}

void gameManager::loadNormal() {
  // Kind flags outlive the scene in the LevelState; without this a room after a boss level could
  // still be treated as one.
  state().clearLevelKinds();
  const LevelSchedule& schedule = state().schedule();
  // Only ever switched on here, so a scene that sets isTimerLevel itself keeps its clock whatever
  // the schedule says.
  if (schedule.hasTimer(state().level) && tunables().timer_on) isTimerLevel = true;
  if (levelLabel) levelLabel->text = fmt::format("LEVEL {}", state().level);
  eng::setActive(levelProgression, true);
  spawnedLevel = spawn(roomTemplatePath(levelId));
  // Time left and full time start equal; getMultiplierCoins later weighs one against the other.
  timer = maxTimer = static_cast<float>(tunables().duration_of_lvls);
  if (spawnEnemyCharacter() && spawnedLevel)
    if (eng::Object* room = spawnedLevel->find("room")) spawnEnemyPlayer(room);
  // The attack panel comes first: on a level covered by both ranges the character bubble stays as
  // it is.
  if (schedule.attackPanel.covers(state().level))
    eng::setActive(attackPanel, true);
  else if (schedule.characterBubble.covers(state().level) && characterBubble)
    characterBubble->object().setActive(true);
}

void gameManager::loadBossType() {
  // Read before the flags below are set, since bossEntry answers differently once a kind is fixed.
  const int entry = bossEntry();
  // A kind chosen before the load is kept. Otherwise the table decides: -1 makes this a multiplier
  // level, and another entry a boss level in that room.
  if (!state().isBossLevel && !state().isMultiplierLevel) {
    if (entry == -1)
      state().isMultiplierLevel = true;
    else
      state().isBossLevel = true;
  }
  if (levelLabel) levelLabel->text = "BOSS LEVEL";
  eng::setActive(levelProgression, false);
  if (state().isBossLevel) {
    spawnedLevel = spawn(roomTemplatePath(entry - 1));  // a boss entry is a room number
    timer = maxTimer = static_cast<float>(tunables().duration_of_lvls);
    // Boss levels enlarge the ragdoll; multiplier levels leave it as it is.
    enlargePlayer(false);
  } else {
    spawnedLevel = spawn(kMultiplierLevelPath);
    timer = maxTimer = static_cast<float>(kMultiplierTimer);
  }
  // The counter's box is found from its number label, two parents up, and is switched on for both
  // kinds.
  if (eng::Object* counter = grandParent(miniPlayerText.get())) counter->setActive(true);
  showMiniPlayerIcon();
  // The room's line under the title says what wins this kind of level.
  if (tutorialText)
    tutorialText->text = state().isBossLevel ? "Smash every bone and copy!" : "Fly through a gate!";
  EnableBossBonusLevelText(false);
}

void gameManager::showMiniPlayerIcon() {
  // An id outside the list, or an empty slot in it, leaves the picture already on the icon.
  const int id = characterId();
  if (miniPlayerIcon && id >= 0 && id < static_cast<int>(player_sprite_list.size()) &&
      player_sprite_list[static_cast<size_t>(id)])
    miniPlayerIcon->sprite = player_sprite_list[static_cast<size_t>(id)];
}

void gameManager::loadBonusType() {
  // The next special level will be a boss type. This is saved as the bonus level loads, whatever
  // its outcome.
  setmasterLevel_IS_BOSS(true);
  const int bonusId = bonusLevelId();
  const int entry = bonusTableEntry(bonusId);
  // Moves on at load and not at a win, so leaving a bonus level still leads to the next entry the
  // next time.
  setbonusLevelId(bonusId + 1);
  if (levelLabel) levelLabel->text = "BONUS LEVEL ";
  state().isBonusLevel = true;
  eng::setActive(levelProgression, false);
  spawnedLevel = spawn(kBonusLevelPath);
  timer = maxTimer = static_cast<float>(tunables().duration_of_lvls);
  // A bonus level runs against its clock like the normal level of its number; running
  // out of time wins it (updateTimer).
  if (state().schedule().hasTimer(state().level) && tunables().timer_on) isTimerLevel = true;
  // Uses up the bonus at load: reloading the same level number afterwards gives its normal room.
  setlastMasterLevel(state().level);

  std::string child;
  // The flag is already set when LoadBonusHitLevel asked for this kind; otherwise the table entry
  // decides, and -1 sets the flag for the rest of the scene.
  if (state().isBonusHitLevel) {
    child = bonusChildName(-1);
  } else {
    child = bonusChildName(entry);
    if (entry == -1) state().isBonusHitLevel = true;
  }
  // The bonus template holds the variants as children, and only the chosen one is switched on
  // here.
  if (spawnedLevel)
    if (eng::Object* c = spawnedLevel->find(child)) c->setActive(true);

  // The argument means "record only", so the ragdoll grows on the bonus-hit level alone; on the
  // gem levels its scale is just noted.
  enlargePlayer(!state().isBonusHitLevel);
  if (tutorialText && !state().isBonusHitLevel) tutorialText->text = "Grab every gem!";
  EnableBossBonusLevelText(true);
}

void gameManager::spawnEnemyPlayer(eng::Object* lvlRoom) {
  // The routine runs over several frames, so it gets a checked reference instead of the bare
  // pointer.
  if (lvlRoom != nullptr) startRoutine(spawnEnemyRoutine(eng::Ref<eng::Object>(lvlRoom)));
}

eng::Routine gameManager::spawnEnemyRoutine(eng::Ref<eng::Object> lvlRoom) {
  if (!lvlRoom) co_return;
  const int charId = characterId();
  if (charId < 0 || charId >= static_cast<int>(enemyCharacterId.size())) co_return;
  // Maps the player's character to an index into the enemy list, so each character can meet an
  // enemy of its own.
  const int enemyIndex = enemyCharacterId[static_cast<size_t>(charId)];
  std::vector<eng::Ref<PlateformScript>> platforms;
  for (PlateformScript* p : lvlRoom->getComponentsInChildren<PlateformScript>(false))
    platforms.emplace_back(p);
  const int count = static_cast<int>(platforms.size());

  // A replay of the level puts the enemy where it stood; a platform index the content no
  // longer has places none.
  if (const int stored = ePlateformIndex(); stored != -1) {
    if (stored < count && platforms[static_cast<size_t>(stored)])
      platforms[static_cast<size_t>(stored)]->SpawnEnemy(enemyIndex);
    co_await eng::nextFrame();
    co_return;
  }
  // A room with fewer than two platforms gets no enemy.
  if (count < 2) co_return;
  // One draw per frame until a platform fits: it must accept an enemy and its top must lie above
  // the ragdoll's spine. Both the platform and the player are looked up afresh each time, since
  // either may go away between frames.
  for (;;) {
    const int a = eng::Random::shared().range(0, count);
    PlateformScript* p = platforms[static_cast<size_t>(a)].get();
    Player* player = getPlayer();
    if (p != nullptr && p->isSpawnEnemyChar && player != nullptr && player->spine &&
        p->top().y > player->spine->transform().position().y) {
      p->SpawnEnemy(enemyIndex);
      // The draw comes from the shared sequence and would differ next time, so the chosen index is
      // saved for the replay branch above.
      setePlateformIndex(a);
      co_await eng::nextFrame();
      co_return;
    }
    co_await eng::nextFrame();
  }
}

// Notes the ragdoll's first scale and, unless recordOnly is set, multiplies the current scale by
// the player's own factor. A second enlarging call would multiply again, so a load makes at most
// one.
void gameManager::enlargePlayer(bool recordOnly) {
  Player* player = getPlayer();
  if (player == nullptr) return;
  eng::Transform& body = player->object().transform();
  // A zero scale marks "not recorded yet". Later calls keep the first value, which would otherwise
  // be replaced by an enlarged one.
  if (player->playerScale == eng::Vec3(0.0f)) {
    player->playerScale = body.localScale();
    if (player->tutorial) player->tutorialScale = player->tutorial->transform().localScale();
  }
  if (recordOnly) return;
  const float f = player->enlargeFactor;
  body.setLocalScale(body.localScale() * f);
  // The tutorial hand is divided by the same factor so that growth of the body around it cancels
  // out: with a factor of 1.5 the hand goes from 1 to about 0.667, and 1.5 times that is 1 again.
  if (player->tutorial) {
    eng::Transform& hand = player->tutorial->transform();
    hand.setLocalScale(hand.localScale() / f);
  }
}

void gameManager::layOutProgressStrip() {
  // Cleared first, since the loop below covers five entries and the list may hold more.
  for (auto& tick : levelProgressTicks) eng::setActive(tick, false);
  // The levels before the current group of five (levels stay far below float's exact range).
  const int g = static_cast<int>(FloatExtensions::ToNearestMultiple(
      static_cast<float>(state().level - 1), 5, FloatExtensions::ROUNDING::DOWN));
  // Level 7 has g = 5: the labels read 6 to 10, and the ticks for 6 and 7 are on, so the current
  // level is ticked along with those before it. Level 5 still has g = 0 and shows 1 to 5.
  for (int i = 0; i < 5; ++i) {
    const auto idx = static_cast<size_t>(i);
    if (idx < levelNumberLabels.size() && levelNumberLabels[idx])
      levelNumberLabels[idx]->text = std::to_string(g + i + 1);
    if (idx < levelProgressTicks.size())
      eng::setActive(levelProgressTicks[idx], g + i < state().level);
  }
  weapons().showStripWeaponPictures();
  // A reference into the shared state, so the assignments below are seen by the rest of the game.
  // It stays 0 when there are no pictures, which also avoids dividing by a count of zero.
  int& env = state().curEnvtIndex;
  env = 0;
  if (envtImgs.empty()) return;
  const int n = static_cast<int>(envtImgs.size());
  // The surroundings change every five levels and go round: with 3 pictures, levels 16 to 20 have
  // g = 15, so 3 % 3 shows picture 0 with picture 1 as the next.
  env = (g / 5) % n;
  if (curEnvt) curEnvt->sprite = envtImgs[static_cast<size_t>(env)];
  if (nextEnvt) nextEnvt->sprite = envtImgs[static_cast<size_t>((env + 1) % n)];
}

// Needs a spawned level; LoadGame checks for one before the call. Each pair is written only when
// both of its objects are found, otherwise the old bounds stay.
void gameManager::readBounds() {
  eng::Object* root = spawnedLevel.get();
  eng::Object* left = root->find(kLeftWall);
  eng::Object* right = root->find(kRightWall);
  eng::Object* ceil = root->find(kCeiling);
  eng::Object* floor = root->find(kFloor);
  if (left && right)
    state().xBounds = eng::Vec2(left->transform().position().x, right->transform().position().x);
  // The vertical pair holds the ceiling in x and the floor in y, so the larger height comes first,
  // unlike the camera's clamp.
  if (ceil && floor)
    state().yBounds = eng::Vec2(ceil->transform().position().y, floor->transform().position().y);
}

// ---- Wipes and banners
// -----------------------------------------------------------------------------

void gameManager::FadeOut() {
  // Opens the wipe to uncover the new level. Without a picture or a tween system the level simply
  // shows at once.
  auto* tweens = world().get<eng::TweenSystem>();
  if (!fadeImage || tweens == nullptr) return;
  fadeImage->setActive(true);
  // The callbacks hold their own checked reference and test it, because the object may be gone by
  // the time they run.
  eng::Ref<eng::Object> wipe = fadeImage;
  const eng::UiSystem* ui = world().get<eng::UiSystem>();
  const float holeShare = wipeHoleShare(*wipe);
  tweens->scale(wipe->transform(), kWipeScale, 1.0f)
      .setDelay(0.1f)
      .setEase(eng::Ease::Linear)
      .onUpdate([wipe, holeShare, ui] {
        if (!wipe) return;
        // The black child fills the hole while the wipe is closed; it goes as soon as the wipe has
        // clearly begun to grow.
        if (wipe->transform().localScale().x > 1.1f)
          if (eng::Object* black = wipe->find("blackImage")) black->setActive(false);
        showWipeOnlyWhereVisible(*wipe, holeShare, ui);
      })
      .onComplete([wipe] {
        if (!wipe) return;
        wipe->setActive(false);
        // The picture may have been switched off when its hole outgrew the screen; it is switched
        // on again so the object is whole the next time it is shown.
        if (auto* image = wipe->getComponent<eng::Image>()) image->setEnabled(true);
      });
}

void gameManager::EnableBossBonusLevelText(bool _isBonusText) {
  startRoutine(bannerRoutine(_isBonusText));
}

eng::Routine gameManager::bannerRoutine(bool isBonusText) {
  // The loaders ask for the banner before LoadGame makes its rating offer. This pause lets that
  // offer open its panel first, so the wait below can see it.
  co_await eng::wait(0.1);
  co_await eng::waitWhile(
      [this] { return eng::activeSelf(ratingPanel) || eng::activeSelf(weaponUnlockPanel); });
  co_await eng::wait(0.1);
  if (state().gameStarted) co_return;  // started meanwhile: too late to announce
  eng::setActive(isBonusText ? bonusLevelText : bossLevelText, true);
}

// ---- The run
// ------------------------------------------------------------------------------------------

void gameManager::startGame() {
  // Takes the scene from waiting to running: puts the start screens away, slides the counters in,
  // raises gameStarted and updates the count of runs with this character.
  eng::logLine("game StartClick");
  // A second tap during the run does nothing, and neither does one that comes before start has
  // filled the bone count or after a bone has gone.
  if (state().gameStarted || state().BoneCount() != kBoneCount) return;
  // A special level's banner announces the level; it does not stand between the player and
  // TAP TO START, which shows beside it: the tap that starts the run puts it away.
  eng::setActive(bonusLevelText, false);
  eng::setActive(bossLevelText, false);
  auto* tweens = world().get<eng::TweenSystem>();

  // The button settles at its normal size, except on the levels that use it for a weapon hint.
  if (!state().schedule().isWeaponHintLevel(state().level) && weaponeCenterButton && tweens)
    tweens->scale(weaponeCenterButton->transform(), 1.0f, 0.5f);

  // LoadGame cleared this too; clearing it again leaves out the time spent on the start screen.
  levelDuration = 0.0f;
  if (analytics* a = analyticsService(world()); a != nullptr && state().isNormalLevel())
    a->levelStarted(state().level);

  eng::setActive(tutorialPanel, false);
  // A screen on its way out takes no touch: the run's first fling may come while it fades.
  if (welcomeScreen) welcomeScreen->blocksRaycasts = false;
  if (welcomeScreen && tweens) {
    // The fade may outlast the scene, so the callback checks a reference to the screen before
    // switching it off.
    eng::Ref<eng::Object> screen(&welcomeScreen->object());
    eng::tweenAlpha(*tweens, *welcomeScreen, 0.0f, 0.5f).onComplete([screen] {
      if (screen) screen->setActive(false);
    });
  }

  if (characterBubble) {
    characterBubble->DisableButtons();
    characterBubble->BlastBubble();
  }
  if (attackPanel) {
    if (auto* panel = attackPanel->getComponent<AttackPanelScript>()) panel->DisableButtons();
    if (auto* group = attackPanel->getComponent<eng::CanvasGroup>(); group && tweens) {
      group->blocksRaycasts = false;  // it stays active, faded, while a power runs
      eng::tweenAlpha(*tweens, *group, 0.0f, 0.1f);
    }
  }

  // The two boxes slide to their places for the run. Each is found from its label, two parents up,
  // so the labels must keep that depth in the scene.
  if (tweens) {
    if (eng::Object* coins = grandParent(currencyText.get()))
      if (auto* rect = coins->getComponent<eng::RectTransform>())
        eng::tweenAnchorPosY(*tweens, *rect, -138.0f, 0.5f);
    if (eng::Object* timerBox = grandParent(timerLabel.get()))
      if (auto* rect = timerBox->getComponent<eng::RectTransform>())
        eng::tweenAnchorPosY(*tweens, *rect, -247.0f, 0.5f);
  }

  if (gamePlayScreen) {
    gamePlayScreen->object().setActive(true);
    if (tweens) eng::tweenAlpha(*tweens, *gamePlayScreen, 1.0f, 0.5f);
  }

  // From here on boneCountChanged and miniPlayerCountChanged can win the level, ShakeCamera has an
  // effect and a banner still waiting gives up.
  state().gameStarted = true;

  // A change of character starts the count at 1, which the lines below raise to 2. Further runs
  // with the same one give 3, then 4 turned into 1, then 2 again.
  if (_lastCharId() != characterId()) {
    set_charChoosenCount(1);
    set_lastCharId(characterId());
  }
  int count = _charChoosenCount() + 1;
  if (count >= 4) count = 1;
  set_charChoosenCount(count);

  // The panel's trigger is switched off so that touches during the run no longer set off its
  // bindings.
  if (infoPanel)
    if (auto* trigger = infoPanel->getComponent<eng::EventTrigger>()) trigger->setEnabled(false);

  // The bonus-hit level's hanger and the hanging body go to the weapon layer.
  if (state().isBonusHitLevel) {
    if (auto* hanger = world().findObjectOfType<BonusLevelHanger>())
      ChangeLayersRecursively(hanger->object(), "Weapon");
    if (Player* player = getPlayer(); player && player->puppetAnimator)
      ChangeLayersRecursively(player->puppetAnimator->object(), "Weapon");
  }
}

void gameManager::holdCamera() {
  // Stops the follower where it stands; this method does not switch it on again.
  if (camFollow) camFollow->setEnabled(false);
}

// Closes the wipe over the finished level, then restarts. Without a picture or a tween system it
// restarts at once.
void gameManager::NextRestartGame() {
  // The next load then picks its kind from saved progress. The developer controls call restartGame
  // directly instead, because the flags they set must survive until that load.
  state().clearLevelKinds();
  auto* tweens = world().get<eng::TweenSystem>();
  if (!fadeImage || tweens == nullptr) {
    restartGame();
    return;
  }
  eng::Ref<eng::Object> wipe = fadeImage;
  // Starts from the open size whatever FadeOut left behind, so the closing has its full length.
  wipe->transform().setLocalScale(eng::Vec3(kWipeScale));
  wipe->setActive(true);
  if (eng::Object* black = wipe->find("blackImage")) black->setActive(false);
  if (Player* player = getPlayer(); player && player->chatObject)
    player->chatObject->setActive(false);
  const eng::UiSystem* ui = world().get<eng::UiSystem>();
  const float holeShare = wipeHoleShare(*wipe);
  // Run once by hand so that the first frame, before the tween's first update, does not blend the
  // oversized quad.
  showWipeOnlyWhereVisible(*wipe, holeShare, ui);
  tweens->scale(wipe->transform(), 1.0f, 1.0f)
      .setEase(eng::Ease::Linear)
      .onUpdate([wipe, holeShare, ui] {
        if (!wipe) return;
        // The black cover returns just before the end, hiding the hole that is left in the picture
        // at scale 1.
        if (wipe->transform().localScale().x < 3.0f)
          if (eng::Object* black = wipe->find("blackImage")) black->setActive(true);
        showWipeOnlyWhereVisible(*wipe, holeShare, ui);
      })
      .onComplete([this] { restartGame(); });
}

void gameManager::settleLevelWin() {
  economy().settleWithoutReward();
}

void gameManager::restartGame() {
  // A win whose reward was never taken still counts.
  settleLevelWin();
  // Needs an ad service, a build not marked as a UA build and a level at or past the interstitial
  // start level; the scene reload follows without waiting on this method's part.
  if (advert* ads = adService(world()); ads != nullptr && !tunables().isUaBuild &&
                                        state().level >= tunables().interstitial_start_level)
    ads->ShowInterstitialAd();
  // Loading the active scene again brings a new manager through awake and start, so nothing kept
  // only in this object carries over.
  world().loadScene(world().activeSceneIndex());
}

// ---- Developer controls
// ----------------------------------------------------------------------------------

void gameManager::ChangeToNextLevel() {
  // A win still waiting is settled before the saved level is overwritten; left to restartGame, it
  // would be settled after the chosen number was written. The other developer loaders follow the
  // same order.
  settleLevelWin();
  // Goes round within levels 1 to 9: 8 leads to 9, and 9 back to 1.
  state().level = state().level + 1 > 9 ? 1 : state().level + 1;
  progress().set(prefs::kLevel, state().level);
  restartGame();
}

// Forces a boss level by preparing what the next load reads: level 6, the boss type and the boss
// flag. It relies on the schedule naming level 6 as special.
void gameManager::LoadBossLevel() {
  settleLevelWin();
  setmasterLevel_IS_BOSS(true);
  progress().set(prefs::kLevel, 6);
  state().clearLevelKinds();
  state().isBossLevel = true;
  // With 0 as the last special level played, level 6 counts as not yet used, even if it was played
  // before.
  setlastMasterLevel(0);
  restartGame();
}

// Like LoadBossLevel, but the multiplier flag makes bossEntry give -1 whatever the table holds.
void gameManager::LoadMultiplierLevel() {
  settleLevelWin();
  setmasterLevel_IS_BOSS(true);
  progress().set(prefs::kLevel, 6);
  state().clearLevelKinds();
  state().isMultiplierLevel = true;
  setlastMasterLevel(0);
  restartGame();
}

// Selects the bonus type and leaves the variant to the table, so a table entry of -1 can still
// lead to the bonus-hit level.
void gameManager::LoadBonusLevel() {
  settleLevelWin();
  setmasterLevel_IS_BOSS(false);
  progress().set(prefs::kLevel, 6);
  setlastMasterLevel(0);
  state().isBonusHitLevel = false;
  state().isBossLevel = false;
  state().isMultiplierLevel = false;
  restartGame();
}

void gameManager::LoadBonusHitLevel() {
  settleLevelWin();
  setmasterLevel_IS_BOSS(false);
  progress().set(prefs::kLevel, 6);
  setlastMasterLevel(0);
  // Set ahead of the load, this makes loadBonusType take the "Bonus-Hit" child and pass over the
  // table's entry.
  state().isBonusHitLevel = true;
  state().isBossLevel = false;
  state().isMultiplierLevel = false;
  restartGame();
}

void gameManager::OnIsUaBuild(bool toggle) {
  // Changes the shared tunables in place; restartGame reads the flag there to hold back the
  // interstitial.
  if (auto* t = world().get<Tunables>()) t->isUaBuild = toggle;
}

// The developer panel's blood switch is the player's setting.
void gameManager::DisableBlood(bool toggle) {
  // True turns the blood on, in spite of the method's name.
  if (Settings* s = Settings::of(world())) s->set(Setting::Blood, toggle ? 1.0f : 0.0f);
}

// True shows the interface and false hides it. Only the opacity changes: the groups stay active.
void gameManager::DisableUI(bool toggle) {
  isUIEnabled = toggle;
  for (auto& group : ui_Panels)
    if (group) group->alpha = toggle ? 1.0f : 0.0f;
}

void gameManager::AddCoins() {
  economy().credit(1000);
}

void gameManager::CleareAllData() {
  // The scene is loaded again straight away so that what is on screen is rebuilt from the cleared
  // values.
  progress().clearAll();
  world().loadScene(world().activeSceneIndex());
}

// ---- Interface state and camera
// ------------------------------------------------------------------------------

void gameManager::ShakeCamera(float shakeTime) {
  auto* tweens = world().get<eng::TweenSystem>();
  // Without a started run there is no shake, so the camera of the start screen stays still.
  if (!state().gameStarted || !cam || tweens == nullptr) return;
  eng::Ref<eng::Camera> camera = cam;
  const eng::Vec3 home = defaultCamPos;
  // A shake asked for while another is going is dropped, so hits in quick succession do not add
  // up.
  tweens->ifIdle("shaking", [&] {
    const Settings* s = Settings::of(world());
    // The player's setting scales the strength; without settings the full strength is used.
    const float strength = kShakeStrength * (s ? s->shakeScale() : 1.0f);
    return tweens->shakePosition(camera->transform(), shakeTime, strength, 10, 90.0f, true)
        .onComplete([camera, home] {
          // Puts the camera exactly back at its resting place, so small leftovers do not build up
          // over many shakes.
          if (camera) camera->transform().setLocalPosition(home);
        });
  });
}

bool gameManager::draggerHolds() const {
  return boneDragger && boneDragger->isDragging();
}

// Answers for the whole gate and not just for the hold below: a watched panel that is open makes
// this false even after setisUIClosed(true). With no gate the interface counts as closed.
bool gameManager::isUIClosed() const {
  const InterfaceGate* gate = InterfaceGate::of(world());
  return gate == nullptr || !gate->panelOpen();
}

// The gate counts what is open, so the meaning is turned round: closed releases the named hold,
// and not closed takes it.
void gameManager::setisUIClosed(bool closed) {
  if (InterfaceGate* gate = InterfaceGate::of(world())) gate->hold(kUiClosedHold, !closed);
}

// In spite of its name this marks the interface as closed, then does what leaving a control does.
void gameManager::uiOpenFlag() {
  setisUIClosed(true);
  exited();
}

// The argument is the hand's new state: true shows it. The bindings showTutorialHand and
// hideTutorialHand pass true and false.
void gameManager::disableTutorialHand(bool isDis) {
  if (Player* player = getPlayer(); player && player->tutorial)
    if (eng::Object* hand = player->tutorial->find("hand")) hand->setActive(isDis);
}

void gameManager::toggleSmallRoom() {
  if (!camFollow || !smallLevelCamRef) return;
  eng::Transform& rig = camFollow->transform();
  // Saved before the rig is moved, since NormalRoom glides back to this position.
  normalRoomCamera = rig.position();
  eng::setActive(spawnedLevel, false);
  eng::setActive(smallLevel, true);
  if (smallLevel) fillRoomSides(*smallLevel);
  // The follower is off for the whole stay in the small room, or it would pull the rig back
  // towards its target. NormalRoom switches it on again.
  camFollow->setEnabled(false);
  eng::Object* previousParent = camFollow->object().parent();
  // Borrows the reference object as parent to take over its exact pose: with a zero local position
  // and no rotation the rig sits right on it. The second setParent keeps that world pose and gives
  // the rig back to its old parent.
  camFollow->object().setParent(smallLevelCamRef.get(), false);
  rig.setLocalPosition(eng::Vec3(0.0f));
  rig.setLocalRotation(eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  camFollow->object().setParent(previousParent, true);
  camFollow->calculateOffset();
}

void gameManager::NormalRoom() {
  eng::setActive(spawnedLevel, true);
  eng::setActive(smallLevel, false);
  auto* tweens = world().get<eng::TweenSystem>();
  if (!camFollow || tweens == nullptr) return;
  // The type is written with its namespace because the member of the same name hides it here.
  eng::Ref<game::camFollow> rig = camFollow;
  tweens->move(rig->transform(), normalRoomCamera, 1.0f).onComplete([rig] {
    if (!rig) return;
    // The follower starts again only once the glide is over, as the two would otherwise both move
    // the rig. The offset is measured from the arrived position.
    rig->setEnabled(true);
    rig->calculateOffset();
  });
}

// Changes the layer of everything below the object but not of the object itself. An unknown layer
// name is logged and changes nothing.
void gameManager::ChangeLayersRecursively(eng::Object& transformT, const std::string& layerName) {
  const int layer = world().layerFromName(layerName);
  if (layer < 0) {
    eng::logLine("ChangeLayersRecursively: no layer named '{}'", layerName);
    return;
  }
  for (eng::Object* child : transformT.children()) {
    child->setLayer(layer);
    ChangeLayersRecursively(*child, layerName);
  }
}

// Reads the colour list as an even gradient from 0 to 1. With three colours, 0.75 becomes t = 1.5,
// which is halfway between the second and the third.
eng::Color gameManager::getColor(float colorVal) const {
  if (multiplierColor.empty()) return eng::Color(1.0f);
  if (multiplierColor.size() == 1) return multiplierColor.front();
  const float t = std::clamp(colorVal, 0.0f, 1.0f) * static_cast<float>(multiplierColor.size() - 1);
  // Held to the last pair, so 1.0 does not read past the end: with three colours t = 2 gives i = 1
  // and a full step to the third.
  const auto i = std::min(static_cast<size_t>(t), multiplierColor.size() - 2);
  return glm::mix(multiplierColor[i], multiplierColor[i + 1], t - static_cast<float>(i));
}

// ---- What the ragdoll asks of its level
// ---------------------------------------------------------------------

std::shared_ptr<eng::Template> gameManager::miniPlayerTemplate() const {
  // No copies are offered for a creative character, nor for an id outside the list; the caller
  // gets null.
  const int id = characterId();
  if (creativeCharIndex != -1 || id < 0 || id >= static_cast<int>(player_ragdolls.size()))
    return nullptr;
  return player_ragdolls[static_cast<size_t>(id)];
}

// Follows the same choice as getPlayer, so the skeleton shown belongs to the ragdoll being played.
SkeletonBreakLogic* gameManager::activeSkeletonView() const {
  const auto pick = [](const std::vector<eng::Ref<SkeletonBreakLogic>>& list, int i) {
    return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)].get()
                                                       : nullptr;
  };
  return creativeCharIndex != -1 ? pick(creativeSkeleton, creativeCharIndex)
                                 : pick(skeletonCam, characterId());
}

// The icons are matched by object name, so each must be called exactly as its bone. The first
// match that has a picture turns red and the search ends.
void gameManager::markBoneIcon(const std::string& boneName) {
  if (!boneUi) return;
  for (eng::Object* icon : boneUi->children())
    if (icon->name() == boneName)
      if (auto* image = icon->getComponent<eng::Image>()) {
        image->color = eng::Color(1.0f, 0.0f, 0.0f, 1.0f);
        return;
      }
}

void gameManager::showDiamonds(eng::Vec3 from, int count) {
  if (GemMagnetEffect) GemMagnetEffect->spawnDiamond(from, count);
}

void gameManager::PlayCartoonyAndBodySlam(eng::Vec3 pos, eng::Quat rot, eng::Color bloodColor) {
  const Settings* settings = Settings::of(world());
  // Blood shows when there are no settings at all, and otherwise only while the player's switch
  // allows it.
  if ((settings == nullptr || settings->blood()) && bloodParticle) {
    if (eng::Object* blood = bloodParticle->instantiate(world())) {
      blood->transform().setPositionAndRotation(pos, rot);
      // The colour has to be set on the particle system's material, which may sit on a child of
      // the copy; a copy without one keeps its own look.
      if (auto* ps = blood->getComponentInChildren<eng::ParticleSystem>(true))
        if (ps->material) ps->material->setColor(bloodColor);
      world().destroy(blood, kBloodSeconds);
    }
  }
  // Outside the blood test, so a weapon hit still shows its slam, at a reduced size, when blood is
  // switched off.
  if (state().isbreakByWeapon) PlayBodySlam(pos, eng::Vec3(kWeaponSlamScale), rot);
}

std::shared_ptr<eng::Template> gameManager::enemyTemplate(int enemyIndex) const {
  if (enemyIndex < 0 || enemyIndex >= static_cast<int>(enemyPlayer.size())) return nullptr;
  return enemyPlayer[static_cast<size_t>(enemyIndex)];
}

void gameManager::PlayBodySlam(eng::Vec3 pos, eng::Vec3 scale, eng::Quat rot) {
  if (!bodySlam) return;
  eng::Object* slam = bodySlam->instantiate(world());
  if (!slam) return;
  // Placed and sized before it is switched on, so the effect does not begin at the template's own
  // position.
  slam->transform().setPositionAndRotation(pos, rot);
  slam->transform().setLocalScale(scale);
  slam->setActive(true);
  world().destroy(slam, kBodySlamSeconds);
}

// ---- Reflection
// -----------------------------------------------------------------------------------------------

void gameManager::reflect(eng::FieldVisitor& v) {
  // These strings are the keys that scene data is matched by, so an odd spelling has to stay as it
  // is: changing one would cut the field off from the data stored under it.
  eng::field(v, "isTimerLevel", isTimerLevel);
  // The explosion templates live in the explosions member but are listed under plain names, so
  // scene data sees them as the manager's own fields.
  eng::field(v, "granedExplossionFire", explosions.granedExplossionFire);
  eng::field(v, "nukeExplossion", explosions.nukeExplossion);
  eng::field(v, "molotovFire", explosions.molotovFire);
  eng::field(v, "molotovExplossion", explosions.molotovExplossion);
  eng::field(v, "grenadeTemplate", explosions.grenadeTemplate);
  eng::field(v, "characterCatalogue", characterCatalogue);
  eng::field(v, "player_list", player_list);
  eng::field(v, "creativeCharacter", creativeCharacter);
  eng::field(v, "skeletonCam", skeletonCam);
  eng::field(v, "player_ragdolls", player_ragdolls);
  eng::field(v, "creativeSkeleton", creativeSkeleton);
  eng::field(v, "player_name", player_name);
  eng::field(v, "player_sprite_list", player_sprite_list);
  eng::field(v, "player_sprite_Bg", player_sprite_Bg);
  eng::field(v, "camFollow", camFollow);
  eng::field(v, "smallLevel", smallLevel);
  eng::field(v, "smallLevelCamRef", smallLevelCamRef);
  eng::field(v, "fadeImage", fadeImage);
  eng::field(v, "levelLabel", levelLabel);
  eng::field(v, "currencyText", currencyText);
  eng::field(v, "timerLabel", timerLabel);
  eng::field(v, "tutorialText", tutorialText);
  eng::field(v, "miniPlayerText", miniPlayerText);
  eng::field(v, "miniPlayerIcon", miniPlayerIcon);
  eng::field(v, "boneCountText", boneCountText);
  eng::field(v, "boneUi", boneUi);
  eng::field(v, "gameDifficulty", gameDifficulty);
  eng::field(v, "timerFillBar", timerFillBar);
  eng::field(v, "multiplierColor", multiplierColor);
  eng::field(v, "levelProgression", levelProgression);
  eng::field(v, "levelNumberLabels", levelNumberLabels);
  eng::field(v, "levelProgressTicks", levelProgressTicks);
  eng::field(v, "envtImgs", envtImgs);
  eng::field(v, "curEnvt", curEnvt);
  eng::field(v, "nextEnvt", nextEnvt);
  eng::field(v, "skinSelectionButton", skinSelectionButton);
  eng::field(v, "tutorialPanel", tutorialPanel);
  eng::field(v, "bonusLevelText", bonusLevelText);
  eng::field(v, "bossLevelText", bossLevelText);
  eng::field(v, "ratingPanel", ratingPanel);
  eng::field(v, "weaponUnlockPanel", weaponUnlockPanel);
  eng::field(v, "dailyBonusPanel", dailyBonusPanel);
  eng::field(v, "welcomeScreen", welcomeScreen);
  eng::field(v, "gamePlayScreen", gamePlayScreen);
  eng::field(v, "infoPanel", infoPanel);
  eng::field(v, "attackPanel", attackPanel);
  eng::field(v, "characterBubble", characterBubble);
  eng::field(v, "characterPanel", characterPanel);
  eng::field(v, "uabuildToggle", uabuildToggle);
  eng::field(v, "RedGlowPanel", RedGlowPanel);
  eng::field(v, "levelCompletePanel", levelCompletePanel);
  eng::field(v, "levelCompleteFx", levelCompleteFx);
  eng::field(v, "gameOverPanel", gameOverPanel);
  eng::field(v, "reviveProgress", reviveProgress);
  eng::field(v, "reviveButton", reviveButton);
  eng::field(v, "characterProgression", characterProgression);
  eng::field(v, "cp_progress", cp_progress);
  eng::field(v, "cp_PercentText", cp_PercentText);
  eng::field(v, "unlockedCharacterName", unlockedCharacterName);
  eng::field(v, "unlockCharacterUI", unlockCharacterUI);
  eng::field(v, "unlockCharacterCamera", unlockCharacterCamera);
  eng::field(v, "colorpicker", colorpicker);
  eng::field(v, "devPanel", devPanel);
  eng::field(v, "ui_Panels", ui_Panels);
  eng::field(v, "weaponCatalogue", weaponCatalogue);
  eng::field(v, "weapon_list", weapon_list);
  eng::field(v, "weaponeParent", weaponeParent);
  eng::field(v, "weaponePanel", weaponePanel);
  eng::field(v, "weaponeCenterButton", weaponeCenterButton);
  eng::field(v, "weaponMaterial", weaponMaterial);
  eng::field(v, "isWeaponTutorialDone", isWeaponTutorialDone);
  eng::field(v, "boneDragger", boneDragger);
  eng::field(v, "chatObject", chatObject);
  eng::field(v, "skeletonMat", skeletonMat);
  eng::field(v, "unliteSkeletonMat", unliteSkeletonMat);
  eng::field(v, "seeThroughMat", seeThroughMat);
  eng::field(v, "electricParticle", electricParticle);
  eng::field(v, "bodySpark", bodySpark);
  eng::field(v, "fireParticle", fireParticle);
  eng::field(v, "bodyFire", bodyFire);
  eng::field(v, "boneBreakAutioClips", boneBreakAutioClips);
  eng::field(v, "bloodParticle", bloodParticle);
  eng::field(v, "bodySlam", bodySlam);
  eng::field(v, "GemMagnetEffect", GemMagnetEffect);
  eng::field(v, "diamond", diamond);
  eng::field(v, "enemyPlayer", enemyPlayer);
  eng::field(v, "enemyCharacterId", enemyCharacterId);
}

const eng::MethodTable* gameManager::methods() const {
  // Bindings find these methods by name. The table is built on the first call and shared by every
  // manager. Methods that need an argument, or have several overloads, are wrapped in a lambda
  // that fixes the call.
  static const eng::MethodTable table = {
      ENG_METHOD(gameManager, startGame),
      ENG_METHOD(gameManager, NextRestartGame),
      ENG_METHOD(gameManager, restartGame),
      ENG_METHOD(gameManager, ChangeToNextLevel),
      ENG_METHOD(gameManager, LoadBossLevel),
      ENG_METHOD(gameManager, LoadMultiplierLevel),
      ENG_METHOD(gameManager, LoadBonusLevel),
      ENG_METHOD(gameManager, LoadBonusHitLevel),
      ENG_METHOD(gameManager, CleareAllData),
      ENG_METHOD(gameManager, fetchABValues),
      ENG_METHOD(gameManager, uiOpenFlag),
      ENG_METHOD(gameManager, toggleSmallRoom),
      {"showTutorialHand",
       [](eng::Component& c) { static_cast<gameManager&>(c).disableTutorialHand(true); }},
      {"hideTutorialHand",
       [](eng::Component& c) { static_cast<gameManager&>(c).disableTutorialHand(false); }},
      ENG_METHOD(gameManager, NormalRoom),
      ENG_METHOD(gameManager, DailyRewards),
      ENG_METHOD(gameManager, ratingPanelLogic),
      ENG_METHOD(gameManager, NoThanks),
      ENG_METHOD(gameManager, enterd),
      ENG_METHOD(gameManager, exited),
      ENG_METHOD(gameManager, AddCoins),
      ENG_METHOD(gameManager, disableDailyBonusPanel),
      ENG_METHOD(gameManager, RateUs),
      {"giveDailyBonus", [](eng::Component& c) { static_cast<gameManager&>(c).giveDailyBonus(); }},
      ENG_METHOD(gameManager, addCoinsRV),
      ENG_METHOD(gameManager, claimCharacterRv),
      ENG_METHOD(gameManager, selectLastUnlockedCharacter),
      ENG_METHOD(gameManager, secretCharacterUnlock),
      ENG_METHOD(gameManager, DisableNewLableCharacter),
      ENG_METHOD(gameManager, OpenCloseCharacterPanel),
      ENG_METHOD(gameManager, enableColroPicker),
      ENG_METHOD(gameManager, revealOk),
      ENG_METHOD(gameManager, revealClaim),
      ENG_METHOD(gameManager, revealNoThanks),
      ENG_METHOD(gameManager, showDailyBonusRv),
      // The meter's ad button: the multiplier under the arrow now (the grant reads the
      // arrow again when it pays).
      {"showMoneyMultiplierRV",
       [](eng::Component& c) {
         auto& gm = static_cast<gameManager&>(c);
         // Without a meter in the scene the offer falls back to a multiplier of 1.
         const rewardMeter* meter = gm.world().findObjectOfType<rewardMeter>();
         gm.showMoneyMultiplierRV(meter ? rewardMeter::zoneAt(meter->angle).multiplier : 1);
       }},
      ENG_METHOD(gameManager, OpenCloseWeaponeMenu),
      ENG_METHOD(gameManager, UpdateWeaponStastitics),
      ENG_METHOD(gameManager, DisableNewLableWeapon),
      // Editor bindings with an argument: the revive seconds have no effect.
      {"showExtraTimeRV",
       [](eng::Component& c) { static_cast<gameManager&>(c).showExtraTimeRV(30); }},
      {"viewAdAndRevive",
       [](eng::Component& c) { static_cast<gameManager&>(c).viewAdAndRevive(30); }},
      {"ReviveGame", [](eng::Component& c) { static_cast<gameManager&>(c).ReviveGame(30); }},
      {"levelComplete",
       [](eng::Component& c) { static_cast<gameManager&>(c).levelComplete(0.0f); }},
  };
  // The table is static, so the pointer stays valid after the call and after this manager is gone.
  return &table;
}

}  // namespace game
