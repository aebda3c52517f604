// The central game controller: one per game scene, so one per level.
//
// Saved progress is read and written through the typed properties below, which forward
// to the world's SavedProgress service (game/services/saved_progress.h) every time (nothing
// is cached); new code uses that service directly. What other components read of the
// level (its number, kind, bone count, run flag, bounds) and the shared tunables are
// world services too; this class loads the level into them and reacts to them.
// Everything else lives for one level; the level loop reloads the scene.
//
// Lifecycle:
//   awake   restores a character tried for one level (temp_characterId), hands the
//           difficulty to the level state and listens to its bone count.
//   start   start-up: tween capacity, frame rate, camera and its field of view, the UA
//           toggle, LoadGame, the bone count, the ad service, the progression order.
//   startGame (the start control) begins the run; NextRestartGame closes the screen
//           and restartGame reloads the scene.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"
#include "engine/time/routine.h"
#include "game/defs/character_def.h"
#include "game/defs/level_schedule.h"
#include "game/defs/weapon_def.h"
#include "game/level_objects/level_looks.h"
#include "game/ragdoll/controlled_character.h"
#include "game/ragdoll/hit_reactions.h"
#include "game/ragdoll/weapon_hold.h"
#include "game/services/run_control.h"
#include "game/services/saved_progress.h"
#include "game/weapons/explosion_effects.h"

namespace eng {
class AudioClip;
class Button;
class Camera;
class CanvasGroup;
class Image;
class Material;
class Sprite;
class Template;
class Text;
class Toggle;
class World;
}  // namespace eng

namespace game {

class BoneDragger;
class Economy;
class GemMagnetEffect;
class WeaponCatalogue;
class LevelState;
class Player;
class SavedProgress;
class SkeletonBreakLogic;
class camFollow;
class characterBubble;
struct Tunables;

/// The boss table: an entry n >= 0 is a boss level in room "Levels/Level-" n; -1 is a
/// multiplier level.
inline constexpr int kBossTable[12] = {9, -1, 8, -1, 5, -1, 6, -1, 10, -1, 1, -1};
/// The bonus table: an entry n >= 0 activates the bonus child "Bonus-" n; -1 makes a
/// bonus-hit level.
inline constexpr int kBonusTable[6] = {0, -1, 1, -1, 2, -1};

/// 0-based room index for a level number: level - 1 below 12, otherwise a draw from
/// 3..10 seeded with the level. Saves and restores eng::Random::shared()'s state.
int roomIndexForLevel(int level);
/// The template of the room with 0-based index `room`: "Levels/Level-" (room + 1).
std::string roomTemplatePath(int room);
inline constexpr const char* kBonusLevelPath = "Levels/Level-Bonus";
inline constexpr const char* kMultiplierLevelPath = "Levels/Level-Multiplier";
/// The child of the bonus level that a bonus-table entry activates: "Bonus-" n, or
/// "Bonus-Hit" for -1.
std::string bonusChildName(int entry);

/// A template LoadGame can instantiate, when it does, and the objects it looks up in it.
struct LevelTemplate {
  std::string path;
  std::string why;
  std::vector<std::string> children;
};
/// Every template the level rules above can ask for, from the same tables and draws, so
/// the content checker and the game cannot disagree about what must exist.
std::vector<LevelTemplate> levelTemplates();
/// The boss-table entry for a boss index (a seeded draw from 12 on; state restored).
int bossTableEntry(int bossLevelIndex);
/// The bonus-table entry for a bonus count (a seeded draw from 6 on; state restored).
int bonusTableEntry(int bonusLevelId);
/// True when `level` is played as a special level first: the schedule makes it special
/// and it has not been played as one yet.
bool isSpecialLevel(const LevelSchedule& schedule, int level, int lastMasterLevel);
/// The composite format "{0:00}:{1:00}s" of a timer in seconds.
std::string timerText(float seconds);

class gameManager;
/// The scene's level flow (its gameManager), once it has woken; null without one.
gameManager* levelFlow(const eng::World& world);

// The level's roles (game/services/roles.h) it plays while the work is still its own:
// the controlled character and its looks, the reactions to a hit, the weapon hold and
// the run's control.
class gameManager : public eng::Component,
                    public ControlledCharacter,
                    public HitReactions,
                    public WeaponHold,
                    public RunControl,
                    public LevelLooks {
  ENG_COMPONENT(gameManager)
 public:
  gameManager();
  gameManager(const gameManager&) = default;
  ~gameManager() override;

  // The shared tunables live in the world's Tunables (game/services/tunables.h), the
  // level's number, kind, bone count, run flag and bounds in its LevelState
  // (game/services/level_state.h); state() and tunables() reach them.

  // ---- Saved progress (read and written on every access) -----------------------------
  int COINS() const;
  void setCOINS(int v);
  int characterId() const;
  void setcharacterId(int v);
  int temp_characterId() const;
  void settemp_characterId(int v);
  int _charChoosenCount() const;
  void set_charChoosenCount(int v);
  int _lastCharId() const;
  void set_lastCharId(int v);
  bool isNewInCharacter() const;
  void setisNewInCharacter(bool v);
  bool isNewInWeapon() const;
  void setisNewInWeapon(bool v);
  int _CharProgressionIndex() const;
  void set_CharProgressionIndex(int v);
  int nextUnlockCharacter() const;
  void setnextUnlockCharacter(int v);
  float charProgress() const;
  void setcharProgress(float v);
  std::string unlocked_char_IDS() const;
  void setunlocked_char_IDS(const std::string& v);
  std::string unlocked_Weapon_IDS() const;
  void setunlocked_Weapon_IDS(const std::string& v);
  int bonusLevelId() const;
  void setbonusLevelId(int v);
  int lastMasterLevel() const;
  void setlastMasterLevel(int v);
  int bossLevelIndex() const;
  void setbossLevelIndex(int v);
  /// True only when the stored value is exactly 1.
  bool masterLevel_IS_BOSS() const;
  void setmasterLevel_IS_BOSS(bool v);
  /// True only when the stored value is exactly 1.
  bool spawnEnemyCharacter() const;
  void setspawnEnemyCharacter(bool v);
  int ePlateformIndex() const;
  void setePlateformIndex(int v);

  /// The world's saved progress.
  SavedProgress& progress() const;

  // ---- Level state ----------------------------------------------------------------------
  /// The world's level state (installed with the game's services).
  LevelState& state() const;
  /// The world's tunables.
  const Tunables& tunables() const;
  /// 0-based normal-room index; the room is "Levels/Level-" (levelId + 1).
  int levelId = 0;
  eng::Ref<eng::Object> spawnedLevel;
  /// Resource path of the template loaded into spawnedLevel.
  std::string spawnedLevelPath;
  /// Time left and full time of the level timer, seconds.
  float timer = 0.0f;
  float maxTimer = 0.0f;
  /// Seconds played in this run.
  float levelDuration = 0.0f;
  /// Editor initial value; the loader only ever sets it to true.
  bool isTimerLevel = false;
  /// Editor value, handed to the level state when the scene wakes; nothing changes it
  /// during play.
  int gameDifficulty = 1;

  // ---- Roster (editor) ------------------------------------------------------------------
  /// The character definitions (Characters/Catalogue), one per id; the world's Roster
  /// gets them when the scene wakes.
  std::shared_ptr<CharacterDefs> characterCatalogue;
  /// One ragdoll per character id, all in the scene, inactive until chosen.
  std::vector<eng::Ref<Player>> player_list;
  std::vector<eng::Ref<Player>> creativeCharacter;
  /// -1: no creative character.
  int creativeCharIndex = -1;
  /// One skeleton view per character id.
  std::vector<eng::Ref<SkeletonBreakLogic>> skeletonCam;
  std::vector<eng::Ref<SkeletonBreakLogic>> creativeSkeleton;
  // Views of the catalogue by id, filled from it when the scene wakes: the name, the
  // portrait and the picture behind it.
  std::vector<std::string> player_name;
  std::vector<std::shared_ptr<eng::Sprite>> player_sprite_list;
  std::vector<std::shared_ptr<eng::Sprite>> player_sprite_Bg;
  /// One mini-player template per character id: its look at a small scale, with its
  /// skeleton inside.
  std::vector<std::shared_ptr<eng::Template>> player_ragdolls;
  /// Character ids that level progress unlocks, in order (start-up fills it).
  std::vector<int> unlockCharacterByLevel;
  int lastUnlockCharId = 0;

  // ---- Camera --------------------------------------------------------------------------
  eng::Ref<game::camFollow> camFollow;
  /// The main camera and its local position at start-up.
  eng::Ref<eng::Camera> cam;
  eng::Vec3 defaultCamPos{0.0f};
  eng::Ref<eng::Object> smallLevel;
  eng::Ref<eng::Object> smallLevelCamRef;
  eng::Vec3 normalRoomCamera{0.0f};
  eng::Vec3 campos{0.0f};
  eng::Quat camRot{1.0f, 0.0f, 0.0f, 0.0f};

  // ---- Interface (editor) ----------------------------------------------------------------
  /// The full-screen wipe, with child "blackImage".
  eng::Ref<eng::Object> fadeImage;
  eng::Ref<eng::Text> levelLabel;
  eng::Ref<eng::Text> currencyText;
  /// Its parent is the timer box, the parent's parent the timer panel.
  eng::Ref<eng::Text> timerLabel;
  eng::Ref<eng::Text> tutorialText;
  /// Its parent's parent is the mini-player counter panel.
  eng::Ref<eng::Text> miniPlayerText;
  /// The counter's icon: the portrait of the character played.
  eng::Ref<eng::Image> miniPlayerIcon;
  eng::Ref<eng::Text> boneCountText;
  /// The bone counter icons: one child per bone, named after it, with an Image.
  eng::Ref<eng::Object> boneUi;
  eng::Ref<eng::Image> timerFillBar;
  /// Colour keys spread evenly over 0..1 (see getColor).
  std::vector<eng::Color> multiplierColor;
  /// The progress strip of the current group of five levels.
  eng::Ref<eng::Object> levelProgression;
  std::vector<eng::Ref<eng::Text>> levelNumberLabels;
  std::vector<eng::Ref<eng::Object>> levelProgressTicks;
  /// One picture per group of five levels, cycled.
  std::vector<std::shared_ptr<eng::Sprite>> envtImgs;
  eng::Ref<eng::Image> curEnvt;
  eng::Ref<eng::Image> nextEnvt;
  /// Character button, with child "New".
  eng::Ref<eng::Object> skinSelectionButton;
  eng::Ref<eng::Object> tutorialPanel;
  /// Special-level banners; starting the run puts them away.
  eng::Ref<eng::Object> bonusLevelText;
  eng::Ref<eng::Object> bossLevelText;
  eng::Ref<eng::Object> ratingPanel;
  /// One child per weapon id, named by the id.
  eng::Ref<eng::Object> weaponUnlockPanel;
  eng::Ref<eng::Object> dailyBonusPanel;
  eng::Ref<eng::CanvasGroup> welcomeScreen;
  eng::Ref<eng::CanvasGroup> gamePlayScreen;
  /// Carries an EventTrigger, switched off when the run starts.
  eng::Ref<eng::Object> infoPanel;
  eng::Ref<eng::Object> attackPanel;
  eng::Ref<game::characterBubble> characterBubble;
  /// Holds a CharacterSelectionPanel; its first child is the sliding sheet.
  eng::Ref<eng::Object> characterPanel;
  eng::Ref<eng::Toggle> uabuildToggle;
  eng::Ref<eng::Object> RedGlowPanel;
  /// With child "RewardMeter".
  eng::Ref<eng::Object> levelCompletePanel;
  std::shared_ptr<eng::Template> levelCompleteFx;
  /// With children "Revive" and "gameOver".
  eng::Ref<eng::Object> gameOverPanel;
  eng::Ref<eng::Image> reviveProgress;
  eng::Ref<eng::Button> reviveButton;
  eng::Ref<eng::Object> characterProgression;
  eng::Ref<eng::Image> cp_progress;
  eng::Ref<eng::Text> cp_PercentText;
  eng::Ref<eng::Text> unlockedCharacterName;
  eng::Ref<eng::Object> unlockCharacterUI;
  eng::Ref<eng::Object> unlockCharacterCamera;
  eng::Ref<eng::Object> colorpicker;
  eng::Ref<eng::Object> devPanel;
  /// Whole-interface switch of the developer panel.
  std::vector<eng::Ref<eng::CanvasGroup>> ui_Panels;
  bool isUIEnabled = true;
  /// The pointer is over an interface element (enterd / exited); the interface gate
  /// counts it at a press.
  bool onUI = false;
  /// The developer overlay's "Game" tab is installed for this scene; the overlay was
  /// open last frame (dev_panel.cpp).
  bool devTabAdded = false;
  bool devOverlayWasOpen = false;

  // ---- Weapons (editor): the world's WeaponCatalogue (game/weapons/weapon_catalogue.h)
  // holds the catalogue and the selection; these are the pieces it is handed.
  /// The weapon definitions (Weapons/Catalogue), one per id.
  std::shared_ptr<WeaponDefs> weaponCatalogue;
  /// The weapon panel's entry of each weapon id.
  std::vector<eng::Ref<eng::Object>> weapon_list;
  eng::Ref<eng::Object> weaponeParent;
  eng::Ref<eng::Object> weaponePanel;
  /// The weapon button, with children "New" and "Hand".
  eng::Ref<eng::Button> weaponeCenterButton;
  /// The canvas group on the weapon button's parent (start-up).
  eng::Ref<eng::CanvasGroup> weaponButtonCanvasGroup;
  std::shared_ptr<eng::Material> weaponMaterial;
  bool isWeaponTutorialDone = false;
  /// The scene's bone dragger (editor).
  eng::Ref<game::BoneDragger> boneDragger;

  // ---- Weapon operations the content calls (forwards to the WeaponCatalogue) -----------
  WeaponCatalogue& weapons() const;
  void SelectWeapon(int id);
  void viewAdSelectWeapon(int id) { SelectWeapon(id); }
  void DEV_SelectWeapon(int id);
  void OpenCloseWeaponeMenu();
  void UpdateWeaponStastitics();
  void DisableNewLableWeapon();
  /// Hands the character catalogue to the world's Roster and fills its views (the names
  /// and pictures, each ragdoll's boss enlargement, the character panel's category
  /// lists) (awake).
  void fillCharacterViews();

  // ---- Shared looks and effects (editor) -------------------------------------------------
  /// The speech bubble each character copies.
  eng::Ref<eng::Object> chatObject;
  std::shared_ptr<eng::Material> skeletonMat;
  std::shared_ptr<eng::Material> unliteSkeletonMat;
  std::shared_ptr<eng::Material> seeThroughMat;
  /// Electric and fire break effects (templates): on the loose piece and on the body.
  std::shared_ptr<eng::Template> electricParticle;
  std::shared_ptr<eng::Template> bodySpark;
  std::shared_ptr<eng::Template> fireParticle;
  std::shared_ptr<eng::Template> bodyFire;
  std::vector<std::shared_ptr<eng::AudioClip>> boneBreakAutioClips;
  /// Impact effects, copied where a bone is hit.
  std::shared_ptr<eng::Template> bloodParticle;
  std::shared_ptr<eng::Template> bodySlam;
  /// The coin flight used during play.
  eng::Ref<game::GemMagnetEffect> GemMagnetEffect;

  // ---- Platforms and enemies (editor) ----------------------------------------------------
  /// The diamond a platform puts above itself from level 2.
  std::shared_ptr<eng::Template> diamond;
  /// The enemy figures a platform can carry.
  std::vector<std::shared_ptr<eng::Template>> enemyPlayer;
  /// For each character id, the index into enemyPlayer of the enemy placed while it is
  /// the one played.
  std::vector<int> enemyCharacterId;

  /// The explosion effects (their looks are this scene's fields by their own names),
  /// the explosives' role.
  ExplosionEffects explosions;

  // ---- Operations --------------------------------------------------------------------------
  /// The active ragdoll: creativeCharacter[creativeCharIndex] when that is not -1,
  /// otherwise player_list[characterId]. Null when the entry is missing.
  Player* getPlayer() const override;
  /// Bone count (the level state's): writing shows it and, at 0, makes the player limp.
  int BoneCount() const;
  void setBoneCount(int v);

  /// Chooses, loads and lays out the level. Once per scene, from start-up.
  void LoadGame();
  /// Places the enemy due (spawnEnemyCharacter) on a platform under `lvlRoom`: the one
  /// stored in ePlateformIndex, or a platform drawn once per frame until one above the
  /// spine that takes enemies comes up (then stored). A routine on this component.
  void spawnEnemyPlayer(eng::Object* lvlRoom);
  /// The opening wipe.
  void FadeOut();
  /// The special-level banner sequence (a routine on this component); nothing shows
  /// once the run has started.
  void EnableBossBonusLevelText(bool _isBonusText);
  /// Starts the run (the start control; attack powers too).
  void startGame() override;
  void nextRestartGame() override { NextRestartGame(); }
  int completedRunLevel() const override { return completedLevel; }
  int multiplierCoins() const override { return getMultiplierCoins(); }
  void holdCamera() override;
  eng::Object* levelRoom() const override { return spawnedLevel.get(); }
  /// Closing wipe, then restartGame.
  void NextRestartGame();
  /// Offers an interstitial, then reloads the active scene.
  void restartGame();
  // Developer level jumps.
  void ChangeToNextLevel();
  void LoadBossLevel();
  void LoadMultiplierLevel();
  void LoadBonusLevel();
  void LoadBonusHitLevel();

  /// Developer toggles.
  void OnIsUaBuild(bool toggle);
  void DisableBlood(bool toggle);
  void DisableUI(bool toggle);
  /// Developer coin grant: 1000 coins, shown on the counter.
  void AddCoins();
  /// Deletes every saved key and reloads the scene; tunables keep their values.
  void CleareAllData();
  /// The remote-configuration hook; does nothing.
  void fetchABValues() {}

  /// Shakes the main camera for `shakeTime` seconds during a run (id "shaking").
  void ShakeCamera(float shakeTime) override;
  /// No panel is open: the interface gate (game/services/interface_gate.h) sees no
  /// panel, hold or ad card. Writing false sets the gate's "isUIClosed" hold (for code
  /// that opens what is not a watched panel), true clears it.
  bool isUIClosed() const;
  void setisUIClosed(bool closed);
  /// Clears the "isUIClosed" hold and onUI; scheduled by name 0.05 s after a panel
  /// closes. The tap that closed a panel is the interface's anyway (the gate).
  void uiOpenFlag();
  /// Shows (true) or hides (false) the hand of the controlled character's fling hint;
  /// for the scene's interface events ("showTutorialHand", "hideTutorialHand").
  void disableTutorialHand(bool isDis);
  /// Developer small room and back.
  void toggleSmallRoom();
  void NormalRoom();
  /// Puts every descendant of `transformT` (not itself) on the named layer.
  void ChangeLayersRecursively(eng::Object& transformT, const std::string& layerName);
  /// multiplierColor evaluated at `colorVal` (0..1).
  eng::Color getColor(float colorVal) const;

  /// Impact effects: blood in the character's colour (unless the tunable hides it) and,
  /// after a weapon hit, the body-slam burst.
  void PlayCartoonyAndBodySlam(eng::Vec3 pos, eng::Quat rot, eng::Color bloodColor) override;
  void PlayBodySlam(eng::Vec3 pos, eng::Vec3 scale, eng::Quat rot) override;

  // ---- What the level's objects ask of it (LevelLooks) ------------------------------
  std::shared_ptr<eng::Template> diamondTemplate() const override { return diamond; }
  std::shared_ptr<eng::Template> enemyTemplate(int enemyIndex) const override;
  std::shared_ptr<eng::Material> outlineMaterial() const override { return weaponMaterial; }

  /// Plays the level's roles in the world from now on (awake).
  void playRoles();

  // ---- What the ragdoll asks of its level (its roles) ------------------------------------
  /// skeletonCam[characterId], or creativeSkeleton[creativeCharIndex] in creative mode.
  SkeletonBreakLogic* activeSkeletonView() const override;
  /// player_ragdolls[characterId] (a creative character has none).
  std::shared_ptr<eng::Template> miniPlayerTemplate() const override;
  // The weapon questions are the WeaponCatalogue's.
  int selectedWeapon() const override;
  bool weaponWaits() const override;
  const WeaponDef* weaponDef(int id) const override;
  bool draggerHolds() const override;
  void prepareThrown(eng::Object& copy, int id) const override;
  eng::Object* speechBubble() const override { return chatObject.get(); }
  std::shared_ptr<eng::Material> skeletonMaterial() const override { return skeletonMat; }
  BreakLooks breakLooks() const override {
    return {unliteSkeletonMat, seeThroughMat, electricParticle, fireParticle, bodySpark, bodyFire};
  }
  int effectSizeCharacter() const override { return creativeCharIndex != -1 ? -1 : characterId(); }
  const std::vector<std::shared_ptr<eng::AudioClip>>& boneBreakClips() const override {
    return boneBreakAutioClips;
  }
  /// The icon named after the bone under boneUi.
  void markBoneIcon(const std::string& boneName) override;
  bool showsDiamonds() const override { return static_cast<bool>(GemMagnetEffect); }
  void showDiamonds(eng::Vec3 from, int count) override;

  // ---- Coins, daily bonus and rating: the world's Economy (game/services/economy.h) ----
  Economy& economy() const;
  /// The coins a completed level is worth (Economy::levelWorth of the timer).
  int getMultiplierCoins() const;
  /// The number of the level won in this scene (0 before a win): the level number moves
  /// on at the win, the reward meter asks about the level that was played.
  int completedLevel = 0;
  void creditLevelReward(int coins);
  void DailyRewards();
  /// Pays the day's gift times `multiplier` (Economy::claimDailyGift); `argString` is
  /// unused.
  void giveDailyBonus(const std::string& status, const std::string& argString, int multiplier);
  /// The plain claim: giveDailyBonus("success", "", 1).
  void giveDailyBonus();
  void disableDailyBonusPanel();
  void ratingPanelLogic();
  void RateUs();

  // ---- Rewarded-ad requests (reward_requests.cpp) ----------------------------------------
  // Each grants at once in a UA build; otherwise it makes its reward the ad service's
  // pending one and shows the rewarded ad (nothing without a rewarded ad object).
  /// Registers the rewards this scene's gameManager grants with the ad service.
  void handleAdRewards();
  void addCoinsRV();
  void claimCharacterRv();
  void showDailyBonusRv();
  void showMoneyMultiplierRV(int multiplier);
  void showWeaponUnlockRV(int weaponID);
  void showCharacterUnlockRV(int skinID);

  // ---- The roster (character_roster.cpp; its state is the world's Roster) ----------------
  /// The saved list holds the id as a whole piece.
  bool isCharacterUnlocked(int chId) const;
  /// Appends the id to the saved list (no duplicate check).
  void UnlockCharacter(int chId);
  /// Makes character `id` the selected and active one: the others off, the boss and
  /// bonus-hit enlargement, its skeleton view, the camera's target, the wake-up effect.
  void EnableCharacter(int id);
  /// Claims lastUnlockCharId: at the level end's reveal the character is owned and
  /// selected; during a level (the bubble) it plays this level only, owned or not.
  void selectLastUnlockedCharacter();
  /// The reveal's decline: with progression_unlock_always the character is owned anyway
  /// (not selected), otherwise only the "New" badge goes.
  void secretCharacterUnlock();
  void DisableNewLableCharacter();
  /// Opens the character panel (the camera turns down onto the character) or closes it.
  void OpenCloseCharacterPanel();
  /// A character toggle (named by its id) turned on or off.
  void ChangeCharacter(int id, bool on);
  void enableColroPicker();
  /// A creative-character toggle (named by its index) turned on or off.
  void SelectCreativeCharacter(int index, bool on);
  /// The reveal's buttons: "Button-ok" (the character was granted: it is selected),
  /// "Button-Claim" (a rewarded ad claims it) and "Button-NoThanks".
  void revealOk();
  void revealClaim();
  void revealNoThanks();
  /// The character the progress bar fills for at this level end (-1: none).
  int progressTarget = -1;
  /// The progress bar's fill reached its end and the reveal is up (or was closed).
  bool revealShown = false;
  // ---- The level run and its outcome (level_run.cpp) ------------------------------------
  /// One timer step: counts down, warns in the last 10 s, ends the run at 0.
  void updateTimer();
  /// The level-complete sequence; `waitFor` scaled seconds pass before the panel shows.
  void levelComplete(float waitFor) override;
  /// The game-over sequence with the 6 s revive offer; started by the timer.
  void gameOver(float waitFor);
  /// Continues after a game over with 30 s on the timer (`seconds` is ignored).
  void ReviveGame(int seconds);
  /// Revives at once, without an ad.
  void viewAdAndRevive(int seconds);
  /// The revive offer's rewarded-ad request (a UA build revives at once).
  void showExtraTimeRV(int seconds);
  /// Declines the revive offer: the final game-over view.
  void NoThanks();
  /// The pointer entered / left an interface element.
  void enterd();
  void exited();
  /// Shows the character progress bar filling by `increment` (0..1) toward the next
  /// character of the progression order (owned ones skipped, each skip restarting the
  /// bar with 0.4), then opens the reward step and, at a full bar, the unlock reveal.
  /// What it saves goes with the level's win (Economy::withNextReward), so a kill keeps both or
  /// neither.
  void SetCharacterProgression(float increment);

  // ---- Hooks ---------------------------------------------------------------------------------
  void awake() override;
  void start() override;
  /// Debug keys, then the run clock and the timer.
  void update() override;
  void reflect(eng::FieldVisitor& v) override;
  const eng::MethodTable* methods() const override;

 private:
  eng::Routine bannerRoutine(bool isBonusText);
  eng::Routine spawnEnemyRoutine(eng::Ref<eng::Object> lvlRoom);
  eng::Routine levelCompleteRoutine(float waitFor);
  eng::Routine gameOverRoutine(float waitFor);
  void debugKeys();
  void hideWeapons();
  void activateRewardMeter();
  void loadNormal();
  void loadBossType();
  void loadBonusType();
  /// The boss table entry loadBossType plays (-1: the multiplier level).
  int bossEntry() const;
  /// The template LoadGame would load for `level`, by the saved progress as it is.
  std::string levelPathFor(int level) const;
  /// Saves the first level from the saved one whose template loads as the one to play;
  /// each one that does not is reported (once per file) and never played.
  void skipUnplayableLevels();
  void enlargePlayer(bool recordOnly);
  /// The fill's end: the reward meter and, at a full bar, the reveal of `ch`.
  void characterFillComplete(int ch, bool full);
  /// Saves `writes` with the level's win while one waits for its reward, else now.
  void saveWithWin(SavedProgress::Batch writes);
  void hideReveal();
  eng::Object* spawn(const std::string& path);
  void layOutProgressStrip();
  void readBounds();
  void watchPanels();
  /// What a new bone count shows: the label and, at 0, the end of the run.
  void boneCountChanged(int v);
  /// Shows the count of live mini players and, at none with no bone left, wins.
  void miniPlayerCountChanged(int alive);
  /// The copies' counter shows the played character's portrait.
  void showMiniPlayerIcon();
  /// Saves a win whose reward was not taken (the scene is being left, or a developer
  /// jump writes the level itself).
  void settleLevelWin();
};

}  // namespace game
