// The random generator: deterministic per seed, with a state that can be saved and restored.
#pragma once

#include <cstdint>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace eng {

/// An xorshift128 generator. The same seed gives the same sequence of draws on every
/// machine and build: draws use integer arithmetic and plain IEEE float operations.
/// A repeatable draw that must not disturb the ongoing sequence saves the state, seeds,
/// draws and restores: `auto s = rng.state(); rng.seed(n); ...; rng.setState(s);`.
class Random {
 public:
  /// The generator's whole state. Never all zero.
  struct State {
    uint32_t x = 0, y = 0, z = 0, w = 0;
    bool operator==(const State&) const = default;
  };

  /// Seeded with 0.
  Random() { seed(0); }
  explicit Random(int seedValue) { seed(seedValue); }

  /// The process-wide generator that game code draws from (main thread only).
  static Random& shared();

  /// Restarts the sequence; every int is a valid seed.
  void seed(int seedValue);
  State state() const { return state_; }
  /// Resumes from a state taken with state(). An all-zero state (never produced by this
  /// class) is replaced by the state of seed 0.
  void setState(State state);

  /// A whole number in [min, max): the upper end is excluded. Returns `min` when
  /// max <= min.
  int range(int min, int max);
  /// A number in [min, max], both ends included (either order).
  float range(float min, float max);
  /// A number in [0, 1], both ends included, in steps of 1 / (2^23 - 1).
  float value();
  /// A point inside or on the unit sphere, uniform by volume.
  glm::vec3 insideUnitSphere();
  /// A point inside or on the unit circle, uniform by area.
  glm::vec2 insideUnitCircle();
  /// A point on the unit sphere (length 1), uniform by area.
  glm::vec3 onUnitSphere();

  /// The next raw 32-bit draw.
  uint32_t next();

 private:
  State state_;
};

}  // namespace eng
