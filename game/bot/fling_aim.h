// Aiming a fling at a point: the fling is one impulse on the spine, so the body's centre
// of mass takes that impulse over the whole body's mass and then flies as a thrown stone
// does. From that the aim works out the drag that carries the centre of mass through a
// point, and learns from each fling how much of the planned speed the body really took
// (a limp body lying on the floor loses some to the floor, a standing one less).
#pragma once

#include <vector>

#include "engine/core/math.h"

namespace eng {
class Object;
}

namespace bot {

/// The body as the aim sees it: where its mass is, how fast it goes, how much it weighs,
/// and the speed it keeps through a fling (a fling stops the spine before it pushes it;
/// the other pieces keep going).
struct BodyState {
  eng::Vec3 centre{0.0f};
  eng::Vec3 velocity{0.0f};
  float mass = 0.0f;
  eng::Vec3 kept{0.0f};

  /// Where the body will be `seconds` from now, falling freely.
  BodyState after(float seconds, float gravity) const;
};

/// The rigid bodies under `root`, taken together; `spine` is the one a fling pushes.
BodyState measureBody(eng::Object& root, const eng::Object* spine);

class FlingAim {
 public:
  struct Fling {
    /// Unit direction of the drag in the play plane, and its length in world units.
    eng::Vec3 dir{0.0f, 1.0f, 0.0f};
    float dragLength = 0.0f;
    /// The speed the fling should add to the centre of mass, and the speed it has then.
    eng::Vec3 push{0.0f};
    eng::Vec3 velocity{0.0f};
    /// False when the strongest fling falls short: the fling is the best try.
    bool reaches = false;
  };

  /// `maxDrag`: the longest drag that still adds strength; `gravity`: downward, m/s^2
  /// (positive).
  FlingAim(float maxDrag, float gravity) : maxDrag_(maxDrag), gravity_(gravity) {}
  /// The character's impulse per unit of drag.
  void setForce(float force) { force_ = force; }

  /// The fling whose flight takes the centre of mass through `target`, on its way up
  /// to a top at least `above` higher (so it is still rising there), or on its way down
  /// from that top when the flight would pass it too soon or `fromAbove` (a point just
  /// above a ledge, which the way up would hit from below).
  Fling through(const BodyState& body, eng::Vec3 target, float above, bool fromAbove = false) const;
  /// Whether a fling no stronger than the strongest can do that.
  bool canReach(const BodyState& body, eng::Vec3 target, float above, bool fromAbove = false) const;

  /// A fling was made with this plan; the next observe() calls learn from it.
  void flung(const Fling& plan);
  /// The body `secondsSince` the fling: how much of the planned speed it took.
  void observe(const BodyState& body, float secondsSince);
  /// Share of the planned speed the body takes (learnt; 1 until a fling has shown it).
  float gain() const { return gain_; }

 private:
  float force_ = 100.0f;
  float maxDrag_;
  float gravity_;
  float gain_ = 1.0f;
  eng::Vec3 planned_{0.0f};  // the push planned, and the speed the body kept
  eng::Vec3 kept_{0.0f};
  bool watching_ = false;
};

}  // namespace bot
