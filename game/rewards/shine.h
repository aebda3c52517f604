// A highlight sweeping across a button or a banner, again and again: each sweep jumps
// `shineT` to local x = -offset, waits a pause drawn from [minDelay, maxDelay], then
// moves it evenly to +offset over `speed` seconds. Put the highlight under a RectMask
// on the button so only the part over the button shows. With no pause (both delays 0)
// the sweeps follow one another without a break.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/reflect.h"
#include "engine/platform/random.h"
#include "engine/tween/tween.h"

namespace game {

class shine : public eng::Component {
  ENG_COMPONENT(shine)
 public:
  /// The moving highlight.
  eng::Ref<eng::Object> shineT;
  /// The sweep runs from -offset to +offset in the highlight's local x.
  float offset = 300.0f;
  /// Seconds of one sweep.
  float speed = 0.6f;
  /// The pause before each sweep, seconds, drawn uniformly from this range.
  float minDelay = 1.5f;
  float maxDelay = 3.0f;

  /// Sweeps begun so far.
  int sweeps() const { return sweeps_; }

  void start() override;
  void onDestroy() override { tween_.kill(); }
  void reflect(eng::FieldVisitor& v) override;

 private:
  void sweep();
  eng::TweenHandle tween_;
  int sweeps_ = 0;
  // Its own draws: a highlight on a button must not move what the game's shared
  // generator draws next (rooms, poses, hits).
  eng::Random pauses_;
};

}  // namespace game
