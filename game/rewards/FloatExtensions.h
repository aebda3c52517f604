// Snapping a number to a multiple: up, down or to the closest.
#pragma once

namespace game {

struct FloatExtensions {
  enum class ROUNDING { UP = 0, DOWN = 1, CLOSEST = 2 };

  /// `f` snapped to a whole multiple of `multiple`. CLOSEST (and any other value) takes
  /// halves to the even neighbour: 12.5 to a multiple of 5 is 10, 17.5 is 20. A multiple
  /// of 0 has no multiples to snap to and gives `f` back.
  static float ToNearestMultiple(float f, int multiple, ROUNDING roundTowards);
  /// The same in hundredths: `f` and `multiple` are first rounded to whole hundredths,
  /// so 0.123 to a multiple of 0.05 is 0.1. A multiple below a hundredth gives `f` back.
  static float ToNearestMultiple(float f, float multiple, ROUNDING roundTowards);
};

}  // namespace game
