// The attack-power panel, shown before the run on odd levels from 5: two of the three
// powers (lightning, burn, a rain of bombs), free on level 5 and for a rewarded ad later.
// A power starts the level and breaks bones on its own while the fling is blocked.
//
// Layout (found by name): "content" holds one child per power index, "0", "1", "2", each
// with a Button and the children "Rv-Icon" (the ad badge) and "free-text".
//
// Lifecycle:
//   start   wires the buttons (free or rewarded by level) and hides one power at random.
//   The power sequences run on this component, so the panel stays active (only faded)
//   while they run.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/time/routine.h"

namespace eng {
class Object;
class Template;
}  // namespace eng

namespace game {

class Player;

class AttackPanelScript : public eng::Component {
  ENG_COMPONENT(AttackPanelScript)
 public:
  static constexpr int kElectrocute = 0;
  static constexpr int kBurn = 1;
  static constexpr int kNuke = 2;
  /// Levels up to this one offer the powers free.
  static constexpr int kLastFreeLevel = 5;

  /// One bomb of the nuke power (a bomb with a rigid body).
  std::shared_ptr<eng::Template> automicBomb;
  /// The lightning of one electrocute strike.
  std::shared_ptr<eng::Template> lightning;
  /// The fire of the burn power; its children 0 and 1 are two flame pictures shown in
  /// turn.
  std::shared_ptr<eng::Template> flam;

  /// Starts power `index` (0 electrocute, 1 burn, 2 nuke); any other index does nothing.
  void UsePower(int index);
  /// Removes every click listener of the power buttons (the run start).
  void DisableButtons();
  /// A power's sequence is running on this panel.
  bool powerRunning() const { return isRunning(power_); }

  /// Registers the claimAttackPower reward with the ad service.
  void awake() override;
  void start() override;
  void reflect(eng::FieldVisitor& v) override;

 private:
  eng::Routine electrocut();
  eng::Routine burnInFlam();
  eng::Routine NukeExplossion();
  Player* player() const;
  void closeRanks(const std::vector<eng::Object*>& powers);
  void startLevel();
  /// Asks for a rewarded ad that grants power `powerIndex` (at once in a UA build): the
  /// grant comes back to this panel (awake).
  void claimAttackPowerRv(int powerIndex);

  eng::RoutineId power_;
};

}  // namespace game
