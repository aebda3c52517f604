// Haptic pulses on devices that have a motor.
#pragma once

namespace eng {

/// Plays haptic pulses. Main thread only.
class Haptics {
 public:
  virtual ~Haptics() = default;
  /// One short, light pulse. Returns at once; does nothing where there is no motor.
  virtual void lightImpact() = 0;
};

/// The desktop: no motor, nothing happens.
class NullHaptics : public Haptics {
 public:
  void lightImpact() override;
};

/// Counts pulses for tests.
class RecordingHaptics : public Haptics {
 public:
  void lightImpact() override;
  /// Light pulses played since construction or the last reset().
  int lightImpacts() const { return lightImpacts_; }
  void reset() { lightImpacts_ = 0; }

 private:
  int lightImpacts_ = 0;
};

}  // namespace eng
