// The operating system's app-tracking consent prompt: its answer and the device's
// advertising identifier.
//
// The desktop has no prompt. LocalTrackingConsent never asks; given an answer (a test,
// or the app's --consent option) it hands that answer to the result handler once, at
// the start of the first frame after the handler is set (never inside the call that
// sets it), the way a prompt answers a while after it opens.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/world.h"

namespace eng {

/// The prompt's four statuses, by their values.
enum class TrackingStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

class TrackingConsent : public System {
 public:
  /// Receives the prompt's status value (0..3; a platform may report others).
  using Handler = std::function<void(int status)>;
  void setResultHandler(Handler handler) { handler_ = std::move(handler); }
  /// The advertising identifier the prompt's plugin reports (all zeros without consent).
  virtual std::string advertisingIdentifier() const = 0;

 protected:
  Handler handler_;
};

class LocalTrackingConsent : public TrackingConsent {
 public:
  LocalTrackingConsent() = default;
  /// `answer` is delivered as is, even a value no prompt has.
  explicit LocalTrackingConsent(std::optional<int> answer) : answer_(answer) {}

  std::string advertisingIdentifier() const override {
    return "00000000-0000-0000-0000-000000000000";
  }
  void beginFrame(World&) override;
  bool delivered() const { return delivered_; }

 private:
  std::optional<int> answer_;
  bool delivered_ = false;
};

}  // namespace eng
