#include "game/services/advert.h"

#include "engine/content/template.h"
#include "engine/core/reflect.h"
#include "engine/platform/log.h"
#include "engine/sdk/local_ads.h"
#include "engine/sdk/sdk.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"
#include "game/services/saved_progress.h"

namespace game {

// ---- The rewards ---------------------------------------------------------------------------

bool grantReward(eng::World& world, const std::string& type, int index, eng::Vec3 position) {
  AdServices* services = AdServices::of(world);
  return services != nullptr && services->grant(type, index, position);
}

// ---- The service ---------------------------------------------------------------------------

const char* const advert::kTestDeviceId = BONECRUX_AD_TEST_DEVICE_ID;

// Copies the editor settings only. The timer, pending reward, loaded ads, self_ and dispatcher_
// keep their defaults, because two services holding the same ad objects could destroy each other's
// ads. A new editor field must be added both here and in reflect.
advert::advert(const advert& other)
    : eng::Component(other),
      maxTimer(other.maxTimer),
      bannerId_android(other.bannerId_android),
      interstitialId_android(other.interstitialId_android),
      rewardedId_android(other.rewardedId_android),
      houseAdHeadline(other.houseAdHeadline),
      houseAdBody(other.houseAdBody),
      houseAdCallToAction(other.houseAdCallToAction),
      houseAdBanner(other.houseAdBanner),
      houseAdPicture(other.houseAdPicture),
      houseAdPanel(other.houseAdPanel),
      houseAdPill(other.houseAdPill),
      houseAdCircle(other.houseAdCircle),
      houseAdArt(other.houseAdArt) {}

void advert::awake() {
  object().dontDestroyOnLoad = true;
  AdServices* services = AdServices::of(world());
  if (services != nullptr && services->liveAds && services->liveAds.get() != this) {
    world().destroy(&object());
    return;
  }
  if (services != nullptr) services->liveAds = this;
  self_ = this;
  reserveBannerSlot();
}

bool advert::isLive() const {
  return adService(world()) == this;
}

void advert::update() {
  if (!isLive()) return;
  timer += time().deltaTime;
  reserveBannerSlot();  // the window may have changed size
}

// The banner stays at the bottom for the whole run, so its room is kept from the first
// frame, loaded or not: no button moves under a finger when it loads, is replaced or fails.
void advert::reserveBannerSlot() {
  eng::AdNetwork* ads = network();
  auto* ui = world().get<eng::UiSystem>();
  if (ads != nullptr && ui != nullptr)
    ui->setReservedBottom(ads->bannerSlotHeight(eng::AdSize::SmartBanner));
}

// Null when the world has no SDK service; callers then return without touching their ads.
eng::AdNetwork* advert::network() const {
  eng::Sdks* sdks = eng::Sdks::of(world());
  return sdks != nullptr ? &sdks->ads() : nullptr;
}

void advert::init() {
  eng::Sdks* sdks = eng::Sdks::of(world());
  if (!isLive() || sdks == nullptr) return;
  dispatcher_ = &sdks->dispatcher();
  eng::AdNetwork& ads = sdks->ads();

  // Our own creative: the local network shows it on its cards and its banner.
  if (auto* local = dynamic_cast<eng::LocalAdNetwork*>(&ads)) {
    eng::HouseAd h = local->houseAd();
    if (!houseAdHeadline.empty()) h.headline = houseAdHeadline;
    h.body = houseAdBody;
    if (!houseAdCallToAction.empty()) h.callToAction = houseAdCallToAction;
    h.bannerText = houseAdBanner;
    h.picture = houseAdPicture;
    h.panelSprite = houseAdPanel;
    h.pillSprite = houseAdPill;
    h.circleSprite = houseAdCircle;
    if (std::shared_ptr<eng::Template> art = houseAdArt)
      h.art = [art](eng::World& w, eng::Object* frame) { art->instantiate(w, frame); };
    local->setHouseAd(std::move(h));
  }

  ads.setAppPauseOnBackground(true);
  eng::RequestConfiguration config;
  config.tagForChildDirectedTreatment = -1;
  config.testDeviceIds = {"SIMULATOR", kTestDeviceId};
  ads.setRequestConfiguration(config);
  eng::Ref<advert> self = self_;
  eng::AdNetwork* net = &ads;
  ads.initialize([net, self](const eng::InitializationStatus& status) {
    HandleInitCompleteAction(*net, self, status);
  });
  invoke("loadAds", 2.0f);
}

void advert::HandleInitCompleteAction(eng::AdNetwork& ads, eng::Ref<advert> self,
                                      const eng::InitializationStatus&) {
  // On the network's thread: the Ref is only carried, and read on the main thread.
  ads.executeOnNextFrame([self] {
    if (advert* a = self.get()) a->RequestBannerAd();
  });
}

eng::MainThreadDispatcher* advert::dispatcher() {
  if (dispatcher_ == nullptr)
    if (eng::Sdks* sdks = eng::Sdks::of(world())) dispatcher_ = &sdks->dispatcher();
  return dispatcher_;
}

void advert::loadAds() {
  RequestBannerAd();
  RequestAndLoadInterstitialAd();
  RequestAndLoadRewardedAd();
}

eng::AdRequest advert::CreateAdRequest() const {
  // Consent is read for every request, so a changed answer takes effect with the next ad loaded,
  // not with those already held.
  const bool authorised = SavedProgress::of(world()).get(prefs::kIdfa);
  return eng::AdRequestBuilder().addKeyword("game").addExtra("npa", authorised ? "0" : "1").build();
}

void advert::RequestBannerAd() {
  eng::AdNetwork* ads = network();
  if (ads == nullptr) return;
  // A banner is requested more than once per run, so the old view is destroyed first to avoid
  // leaving two.
  DestroyBannerAd();
  bannerView =
      ads->createBanner(bannerId_android, eng::AdSize::SmartBanner, eng::AdPosition::Bottom);
  bannerView->loadAd(CreateAdRequest());
}

void advert::RequestAndLoadInterstitialAd() {
  eng::AdNetwork* ads = network();
  if (ads == nullptr) return;
  DestroyInterstitialAd();
  interstitialAd = ads->createInterstitial(interstitialId_android);
  eng::Ref<advert> self = self_;
  eng::MainThreadDispatcher* main = dispatcher();
  // Raised on the network's thread: handed to the main thread as it is.
  interstitialAd->onAdClosed.addListener([main, self] {
    main->enqueue([self] {
      if (advert* a = self.get()) a->HandleOnAdClosed();
    });
  });
  interstitialAd->loadAd(CreateAdRequest());
}

void advert::RequestAndLoadRewardedAd() {
  eng::AdNetwork* ads = network();
  if (ads == nullptr) return;
  // The previous object is dropped, not destroyed: a showing one finishes its show.
  rewardedAd = ads->createRewarded(rewardedId_android);
  eng::Ref<advert> self = self_;
  eng::MainThreadDispatcher* main = dispatcher();
  const eng::RewardedAd* shown = rewardedAd.get();
  // Main thread only: the earned reward reaches it before the close (the network
  // raises them in order, the dispatcher runs them in order).
  auto earned = std::make_shared<bool>(false);
  rewardedAd->onUserEarnedReward.addListener([main, self, earned](const eng::AdReward& r) {
    HandleUserEarnedReward(*main, self, earned, r);
  });
  rewardedAd->onAdClosed.addListener([main, self, earned, shown] {
    main->enqueue([self, earned, shown] {
      advert* a = self.get();
      if (a == nullptr) return;
      a->HandleRewardedAdClosed();
      // A rewarded ad is used up once shown, and only a grant loads the next one: left
      // early, it would leave every later rewarded button dead for the rest of the run.
      if (!*earned && a->rewardedAd.get() == shown) a->RequestAndLoadRewardedAd();
    });
  });
  rewardedAd->loadAd(CreateAdRequest());
}

void advert::ShowInterstitialAd() {
  // With maxTimer at 30, a call at 29.9 s shows nothing and one at 30 s may show. If no ad is
  // loaded the timer is left alone, so the next call can try again at once.
  if (timer < maxTimer) return;
  if (interstitialAd && interstitialAd->isLoaded()) {
    interstitialAd->show();
    RequestAndLoadInterstitialAd();
  }
}

bool advert::rewardedAdReady(const eng::World& world) {
  const advert* a = adService(world);
  return a != nullptr && a->rewardedAd && a->rewardedAd->isLoaded();
}

void advert::showRewardedAd(const std::string& param, int index) {
  if (!rewardedAd) return;
  // Stored before show, because the grant later reads these fields and not anything carried by the
  // ad event.
  rewardedAdFor = param;
  rewardedIndex = index;
  rewardedAd->show();
}

void advert::gameState(const std::string& param1) {
  if (param1 == "hide") timer = 0.0f;
}

void advert::DestroyBannerAd() {
  // The check lets the first request come through here with no banner yet; the reset afterwards
  // makes a second call harmless.
  if (bannerView) bannerView->destroy();
  bannerView.reset();
}

void advert::DestroyInterstitialAd() {
  if (interstitialAd) interstitialAd->destroy();
  interstitialAd.reset();
}

void advert::OpenAdInspector() {
  eng::AdNetwork* ads = network();
  if (ads == nullptr) return;
  ads->openAdInspector([ads](const std::string* error) {
    if (error != nullptr) {
      const std::string message = *error;  // fetched and dropped: nothing acts on it
      (void)message;
    }
    ads->executeOnNextFrame([] {});
  });
}

void advert::HandleOnAdClosed() {
  RequestAndLoadInterstitialAd();
  timer = 0.0f;
}

void advert::HandleRewardedAdClosed() {
  timer = 0.0f;
}

void advert::HandleUserEarnedReward(eng::MainThreadDispatcher& main, eng::Ref<advert> self,
                                    std::shared_ptr<bool> earned, const eng::AdReward&) {
  // On the network's thread: everything, the liveness check included, runs on the main
  // thread.
  main.enqueue([self, earned] {
    *earned = true;
    if (advert* a = self.get()) a->startRoutine(a->giveReward());
  });
}

eng::Routine advert::giveReward() {
  co_await eng::nextFrame();
  // A reward that arrives while the level loop reloads the scene waits for the new
  // scene (and, when its owner is the scene's, for that owner): granted on the scene
  // being unloaded it would be lost with it.
  const AdServices* services = AdServices::of(world());
  while (world().sceneLoadRequested() || (services != nullptr && services->awaited(rewardedAdFor) &&
                                          !services->handled(rewardedAdFor)))
    co_await eng::nextFrame();
  grantReward(world(), rewardedAdFor, rewardedIndex, transform().position());
  RequestAndLoadRewardedAd();
}

void advert::reflect(eng::FieldVisitor& v) {
  eng::field(v, "maxTimer", maxTimer);
  eng::field(v, "bannerId_android", bannerId_android);
  eng::field(v, "interstitialId_android", interstitialId_android);
  eng::field(v, "rewardedId_android", rewardedId_android);
  eng::field(v, "houseAdHeadline", houseAdHeadline);
  eng::field(v, "houseAdBody", houseAdBody);
  eng::field(v, "houseAdCallToAction", houseAdCallToAction);
  eng::field(v, "houseAdBanner", houseAdBanner);
  eng::field(v, "houseAdPicture", houseAdPicture);
  eng::field(v, "houseAdPanel", houseAdPanel);
  eng::field(v, "houseAdPill", houseAdPill);
  eng::field(v, "houseAdCircle", houseAdCircle);
  eng::field(v, "houseAdArt", houseAdArt);
}

const eng::MethodTable* advert::methods() const {
  // Static, so the returned pointer stays valid after the call and the table is built once.
  static const eng::MethodTable t = {
      ENG_METHOD(advert, loadAds),
      ENG_METHOD(advert, RequestBannerAd),
      ENG_METHOD(advert, RequestAndLoadInterstitialAd),
      ENG_METHOD(advert, RequestAndLoadRewardedAd),
      ENG_METHOD(advert, ShowInterstitialAd),
      ENG_METHOD(advert, DestroyBannerAd),
      ENG_METHOD(advert, DestroyInterstitialAd),
      ENG_METHOD(advert, OpenAdInspector),
  };
  return &t;
}

}  // namespace game
