/*
 * Runs the local SDK's init callback at once and hands over the preset consent answer at most
 * once.
 */
#include "engine/sdk/social.h"

#include "engine/sdk/tracking_consent.h"

namespace eng {

void LocalSocialSdk::init(std::function<void()> done) {
  ++initCalls_;
  initialized_ = true;
  if (done) done();
}

void LocalTrackingConsent::beginFrame(World&) {
  if (delivered_ || !answer_ || !handler_) return;
  delivered_ = true;
  // A copy, so the handler may set a new one while it runs.
  Handler h = handler_;
  h(*answer_);
}

}  // namespace eng
