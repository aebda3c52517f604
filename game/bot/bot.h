// A bot that plays the game through the player's own input: it taps the start
// control, flings the ragdoll at the obstacles it can see (press, drag, release),
// taps through the level-end screens and retries lost levels, until it has won a given
// number of normal levels (and the special level the schedule puts before the next one,
// if any). On a bonus level it aims at the gems, on a multiplier level through a gate.
// It waits out ad cards and closes them; asked to watch ads,
// it takes the revive offer (and the reward buttons) and watches each rewarded ad to
// the end. It takes what the roster offers: a revealed character (through its ad with
// watchAds), the newest owned character through the character shop before a run, and the
// bubble's trial when it is free (or, with watchAds, when it costs an ad). One line per
// level, with the character it played, then a summary.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "game/bot/fling_aim.h"

namespace eng {
class Object;
class World;
}  // namespace eng

namespace game {
class gameManager;
class Player;
}  // namespace game

namespace bot {

struct LevelResult {
  int level = 0;
  std::string kind;  // normal, bonus, bonus-hit, boss, multiplier
  bool won = false;
  double seconds = 0.0;
  /// Flings of the level (the game's own count where it keeps one).
  int flings = 0;
  int bonesLeft = 0;
  /// Gems collected in the level (the bonus room's and the platforms' diamonds), and
  /// the level's gems in all.
  int gems = 0;
  int gemsInLevel = 0;
  /// Coins the level paid: from its run's start to the next level's load.
  int coins = 0;
  /// Rewarded revives taken in the level (with watchAds).
  int revives = 0;
  /// The attack power the bot chose before the run (with usePowers), -1 for none, and
  /// whether it ran.
  int power = -1;
  bool powerRan = false;
  /// The weapon bought for the level (with useWeapons), or empty.
  std::string weapon;
  /// The character played (its name and id), and whether it was a one-level trial.
  std::string character;
  int characterId = -1;
  bool trial = false;
  /// Mini players killed (boss and multiplier levels).
  int minisKilled = 0;
};

class Bot {
 public:
  /// Plays until `normalWins` normal levels are won. Lines go to `out`.
  explicit Bot(int normalWins, std::FILE* out = stdout);

  /// One frame of play: reads the game, queues this frame's input. False when done.
  bool tick(eng::World& world);

  bool succeeded() const { return normalWins_ >= target_; }
  const std::vector<LevelResult>& results() const { return results_; }
  /// Game-time seconds the bot will play before it gives up.
  double giveUpAfter = 60.0 * 60.0;
  /// Flings the bot may spend on one level (its tries together) before it gives up on
  /// the run; 0: no cap. A special level and the normal level of the same number count
  /// apart; a bonus level, which its clock ends, has none.
  int flingCap = 0;
  /// Take the rewarded-ad offers and watch each rewarded ad to the end (--bot-ads);
  /// otherwise leave every ad card as soon as it can be closed.
  bool watchAds = false;
  /// On a level with the attack panel, take one of its powers before the run (watching
  /// the rewarded ad it asks for from level 7) (--bot-powers).
  bool usePowers = false;
  /// Buy a weapon at the start of a normal level when the coins allow, taking a gun, a
  /// melee weapon and a thrown one in turn, and use it between flings (--bot-weapons).
  bool useWeapons = false;
  /// Ad cards closed, and rewarded ones watched to the end.
  int adsClosed() const { return adsClosed_; }
  int rewardedWatched() const { return rewardedWatched_; }

 private:
  enum class Phase { Loading, Starting, Playing, Reviving, Ended };

  void beginLevel(eng::World& world, game::gameManager& gm);
  void endLevel(eng::World& world, bool won);
  /// Prints the line of the level that ended, once its coins have landed.
  void reportLevel(int coinsNow);
  /// Claims the daily bonus or closes the rating prompt when one is up; true when it
  /// tapped something.
  bool clearStartPanels(eng::World& world, game::gameManager& gm);
  /// The roster's part of the welcome screen: switches to the newest owned character
  /// through the shop, then takes the bubble's trial; true while it is busy.
  bool rosterBeforeRun(eng::World& world, game::gameManager& gm);
  /// Takes the unlock reveal's character; true when it tapped.
  bool takeReveal(eng::World& world, game::gameManager& gm);
  /// Taps the centre of `o` when it is an active, interactable button.
  bool tapObject(eng::World& world, eng::Object* o);
  void play(eng::World& world, game::gameManager& gm);
  /// The level has taken its cap of flings.
  bool capSpent() const;
  /// A bonus level's play: flings at its gems, at rest and from the top of a flight;
  /// true when it flung or waits for the moment, false when no gem is left.
  bool playGems(eng::World& world, game::gameManager& gm, game::Player& player, bool settled);
  /// The fling toward the nearest gem in reach (after three misses the next one); with
  /// none in reach, onto the ledge that lands the body nearest one (not from the air),
  /// else the strongest fling toward the nearest. In flight only the gems above count:
  /// false when there are none (the body falls on).
  bool aimAtGems(const std::vector<const eng::Object*>& gems, const BodyState& body, bool inFlight,
                 float force, FlingAim::Fling& fling);
  /// Buys this level's weapon through the weapon panel; true while it is busy there.
  bool shopWeapon(eng::World& world, game::gameManager& gm);
  /// Uses the weapon in hand (or armed): true when it queued this frame's input.
  bool useWeapon(eng::World& world, game::gameManager& gm);
  /// The weapon to buy now: the dearest affordable one of the kind whose turn it is
  /// (another kind when none is), or -1.
  int chooseWeapon(const game::gameManager& gm) const;
  /// Presses at `from`, moves to `to` over `frames` frames and releases; with `legs` above
  /// 1 the finger goes there and back that many times in the same frames (a swing).
  void drag(eng::World& world, eng::Vec2 from, eng::Vec2 to, int frames, bool fling, int legs = 1);
  /// A drag that follows the body: `from` and `to` are offsets from the spine, so the
  /// finger keeps its place beside the body as it moves.
  void swing(eng::World& world, eng::Vec3 from, eng::Vec3 to, int frames, int legs);
  bool tapButtonUnder(eng::World& world, eng::Object* panel, bool avoidAds);
  enum class PowerTap { Tapped, Wait, None };
  /// Taps one of the powers the attack panel shows (Wait: its ad is not ready yet).
  PowerTap tapAttackPower(eng::World& world, game::gameManager& gm);
  /// Handles an open ad card; true while one covers the game.
  bool handleAdCard(eng::World& world);
  void tap(eng::World& world, eng::Vec2 screen);
  void printSummary();

  int target_;
  std::FILE* out_;
  Phase phase_ = Phase::Loading;
  eng::Ref<game::gameManager> gm_;
  LevelResult current_;
  double levelStart_ = 0.0;
  double nextActionAt_ = 0.0;
  double lastFlingAt_ = -100.0;
  double quietSince_ = -1.0;
  int normalWins_ = 0;
  int lastBones_ = -1;
  double lastBreakAt_ = -100.0;
  int flingIndex_ = 0;
  int flingsSent_ = 0;  // drags made to fling on this level
  // The level the cap counts for, and the flings of its earlier tries.
  int capLevel_ = -1;
  std::string capKind_;
  int flingsBefore_ = 0;
  /// Aimed flings: what the body takes of a fling, learnt as it plays.
  FlingAim aim_{6.0f, 9.81f};             // the game's longest drag that adds strength, gravity
  bool aimPending_ = false;               // the drag in progress is an aimed fling
  int framesSinceAimed_ = -1;             // frames since the release of an aimed fling
  const eng::Object* aimedAt_ = nullptr;  // the gem or ledge aimed at, and the tries at it
  int triesAtAim_ = 0;
  int slidesHere_ = 0;  // short pushes along the hazard the body lies on
  bool powerTried_ = false;
  /// The next rewarded card pays for the attack power: watch it to the end.
  bool watchPowerAd_ = false;
  // A fling in progress: frames of drag still to send.
  int dragFramesLeft_ = 0;
  eng::Vec2 dragFrom_{0.0f}, dragTo_{0.0f};
  int dragTotal_ = 0;
  int dragLegs_ = 1;
  bool dragAroundBody_ = false;  // the ends are offsets from the spine (a swing)
  eng::Vec3 swingFrom_{0.0f}, swingTo_{0.0f};
  bool dragFlings_ = true;  // the drag in progress is a fling (a scroll or a swing is not)
  // The weapon shop of this level: not yet, busy (the panel is up), done.
  enum class Shop { Idle, Open, Done } shop_ = Shop::Idle;
  int wantWeapon_ = -1;
  int weaponWins_ = 0;              // normal levels won with a weapon: turns the kinds' order
  int kindWins_[4] = {0, 0, 0, 0};  // levels won with each kind (gun, melee, thrown, flame)
  int boughtKind_ = -1;             // the kind bought for this level, if any
  int weaponUses_ = 0;              // this level
  std::vector<LevelResult> results_;
  // The ended level whose line waits for its coins, and the balance its run started with.
  bool pending_ = false;
  // The doubled daily claim was tried in this level's start screen.
  bool dailyAdTried_ = false;
  int coinsAtStart_ = 0;
  bool done_ = false;
  int adsClosed_ = 0;
  int rewardedWatched_ = 0;
  double nextAdTapAt_ = 0.0;  // real seconds
  int adTapsHere_ = 0;        // reward buttons tapped on this level-end screen
  // The shop visit of this start screen: not yet, busy, done; the bubble tapped.
  enum class Skins { Idle, Open, Done } skins_ = Skins::Idle;
  int skinsStep_ = 0;
  bool bubbleTried_ = false;
  // The level whose bubble trial was taken: a retry plays it with the bot's own.
  int trialLevel_ = -1;
  double reviveDeadline_ = 0.0;
};

}  // namespace bot
