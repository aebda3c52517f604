// The social network's app-events SDK as the game sees it: initialise, report app
// activation, and the advertiser-tracking flag. LocalSocialSdk records what it is told
// (the desktop has no such network). Main thread only.
#pragma once

#include <functional>

namespace eng {

class SocialSdk {
 public:
  virtual ~SocialSdk() = default;
  virtual bool isInitialized() const = 0;
  /// `done` runs once the SDK is up (on the main thread, possibly at once).
  virtual void init(std::function<void()> done) = 0;
  virtual void activateApp() = 0;
  virtual void setAdvertiserTrackingEnabled(bool enabled) = 0;
};

class LocalSocialSdk : public SocialSdk {
 public:
  bool isInitialized() const override { return initialized_; }
  void init(std::function<void()> done) override;
  void activateApp() override { ++activations_; }
  void setAdvertiserTrackingEnabled(bool enabled) override {
    trackingEnabled_ = enabled;
    trackingFlagSet_ = true;
  }

  int initCalls() const { return initCalls_; }
  int activations() const { return activations_; }
  /// False until the game sets it (and false is what a fresh SDK assumes).
  bool advertiserTrackingEnabled() const { return trackingEnabled_; }
  bool trackingFlagSet() const { return trackingFlagSet_; }

 private:
  bool initialized_ = false;
  int initCalls_ = 0;
  int activations_ = 0;
  bool trackingEnabled_ = false;
  bool trackingFlagSet_ = false;
};

}  // namespace eng
