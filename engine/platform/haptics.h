// Haptic pulses on devices that have a motor.
#pragma once

namespace eng {

/// Plays haptic pulses. Main thread only.
class Haptics {
 public:
  virtual ~Haptics() = default;
  /// One short, light pulse. Returns at once; does nothing where there is no motor or
  /// while pulses are switched off.
  void lightImpact() {
    if (enabled_) playLightImpact();
  }
  /// The player's haptics switch: every pulse goes through it, so no caller can forget it.
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool enabled() const { return enabled_; }

 protected:
  /// The backend's pulse; called only while enabled.
  virtual void playLightImpact() = 0;

 private:
  bool enabled_ = true;
};

/// The desktop: no motor, nothing happens.
class NullHaptics : public Haptics {
 protected:
  void playLightImpact() override;
};

/// Counts the pulses that reach the motor, for tests.
class RecordingHaptics : public Haptics {
 public:
  /// Pulses played since construction or the last reset().
  int lightImpacts() const { return lightImpacts_; }
  void reset() { lightImpacts_ = 0; }

 protected:
  void playLightImpact() override;

 private:
  int lightImpacts_ = 0;
};

}  // namespace eng
