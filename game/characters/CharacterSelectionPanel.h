// The character shop panel.
//
// So far only the roster data other code reads; the panel's behaviour is not built yet.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect.h"

namespace game {

class CharacterSelectionPanel : public eng::Component {
  ENG_COMPONENT(CharacterSelectionPanel)
 public:
  /// Character ids of the epic category, in order; also the order in which level
  /// progress unlocks characters.
  std::vector<int> epicCharId;

  /// A rewarded ad watched for character `skinId` (not built yet).
  void OnAdButtonClick(int skinId) { (void)skinId; }
  /// Registers the characterUnlock reward with the ad service.
  void awake() override;
  void reflect(eng::FieldVisitor& v) override { eng::field(v, "epicCharId", epicCharId); }
};

}  // namespace game
