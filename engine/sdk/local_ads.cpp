/*
 * Runs a local ad network whose events are raised on a worker thread while the state the game
 * reads changes on the main thread. An ad and its shared AdState are made together; loads and
 * shows are recorded on the state, and beginFrame picks them up when they fall due. Load results,
 * rewards, closes and init callbacks go through post to the EventThread, which raises them in
 * order and hands what they held back through nextFrame_. frameBoundary drains that dispatcher,
 * and beginFrame then updates the banner strip and the card. attach must come before these calls,
 * as they read the world's clock.
 */
#include "engine/sdk/local_ads.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/input/input.h"
#include "engine/platform/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace eng {

// Appends, so a keyword added twice is sent twice. Returns the builder for chaining.
AdRequestBuilder& AdRequestBuilder::addKeyword(std::string keyword) {
  request_.keywords.push_back(std::move(keyword));
  return *this;
}

// A key given again replaces its earlier value.
AdRequestBuilder& AdRequestBuilder::addExtra(std::string key, std::string value) {
  request_.extras[std::move(key)] = std::move(value);
  return *this;
}

// Main-thread state, except where noted.
struct LocalAdNetwork::AdState {
  Kind kind = Kind::Banner;
  std::string unitId;
  LocalAdNetwork* network = nullptr;
  Ad* ad = nullptr;  // the public object this state belongs to
  RewardedAd* rewarded = nullptr;
  // Weak because the ad owns this state; a strong pointer here would keep both alive for good.
  // keepAlive makes that cycle on purpose while a show is pending or open, and finishCard or the
  // network's destructor breaks it.
  std::weak_ptr<Ad> self;
  bool loading = false;
  // Decided when the load starts and reported when it falls due, so the order of loadAd calls
  // fixes which load gets which random draw.
  bool loadFails = false;
  double loadDue = 0.0;
  bool loaded = false;
  bool showing = false;
  // A shown ad stays alive until its card closes, even when its owner drops it.
  std::shared_ptr<Ad> keepAlive;
  // Read by the network's thread while it raises a load event, so written under
  // `raising`: destroy waits for a raise in progress, and a raise that finds the ad
  // destroyed or loading again raises nothing.
  std::mutex raising;
  bool destroyed = false;
  // Counts loads of this ad. An event remembers the serial it was posted with: if load 1's event
  // is still waiting when loadAd starts load 2, it finds 2 instead of 1 and raises nothing.
  uint64_t loadSerial = 0;
};

// The network's own thread: raises each posted event once its delay has run, in the
// order they were posted, and hands the event (its closure and what it held) back to
// the main thread to be let go there. It starts with the first event, so a world that
// never raises one runs no thread (and a process forked from it has none to miss).
class LocalAdNetwork::EventThread {
 public:
  using Clock = std::chrono::steady_clock;

  explicit EventThread(MainThreadDispatcher& back) : back_(back) {}

  // Setting stop_ under the mutex means the thread cannot miss it between testing its condition
  // and going to sleep. The join waits for a raise in progress; jobs still queued are then
  // destroyed with the deque, unraised.
  ~EventThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void post(int64_t frame, float delaySeconds, std::function<void()> raise,
            std::shared_ptr<void> keep) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Clock::time_point due =
          Clock::now() + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double>(std::max(0.0f, delaySeconds)));
      // For example, one event is due in 30 ms and the next, posted 1 ms later, draws 2 ms: it is
      // moved from 3 ms to 30 ms and goes second, because the queue is first in, first out.
      due = std::max(due, lastDue_);  // never overtakes an earlier event
      lastDue_ = due;
      jobs_.push_back(Job{frame, due, std::move(raise), std::move(keep)});
      // Started under the lock, so the new thread cannot look at the queue until this post has let
      // go of the mutex.
      if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
  }

  /// Waits until no event posted before `frame` is waiting or being raised.
  void settle(int64_t frame) {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [&] {
      // Looking at the front job is enough: jobs are queued in frame order, so the front is the
      // oldest. settle(12) waits for a job of frame 11 but returns with one of frame 12 still
      // queued.
      return (!busy_ || busyFrame_ >= frame) && (jobs_.empty() || jobs_.front().frame >= frame);
    });
  }

  void settleAll() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [&] { return !busy_ && jobs_.empty(); });
  }

  int inFlight() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The job being raised has already left the queue, so it is added through busy_.
    return static_cast<int>(jobs_.size()) + (busy_ ? 1 : 0);
  }

 private:
  struct Job {
    int64_t frame = 0;
    Clock::time_point due;
    std::function<void()> raise;
    std::shared_ptr<void> keep;
  };

  // Holds the mutex except while raising. The busy_ flag covers that gap, so settle and settleAll
  // do not take an empty queue for finished work.
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
      if (stop_) return;
      // Sleeps until the front job is due, or returns at once on stop. A post during the sleep
      // cannot change which job is first, since new jobs go to the back, and a deque's push_back
      // leaves the reference to the front's due time valid.
      if (wake_.wait_until(lock, jobs_.front().due, [&] { return stop_; })) return;
      // Held by shared_ptr because std::function needs a copyable closure; the closure that goes
      // back to the main thread can then own the whole job.
      auto job = std::make_shared<Job>(std::move(jobs_.front()));
      jobs_.pop_front();
      busy_ = true;
      busyFrame_ = job->frame;
      // Listeners run without the queue's mutex, so the main thread can go on posting while one is
      // slow.
      lock.unlock();
      job->raise();
      // Whatever the event held (its ad, the listeners' captures) is let go on the
      // main thread, so no destructor of the app's runs here: the job moves out whole.
      back_.enqueue([held = std::move(job)] {});
      // The hand-back is queued before busy_ clears, so a main thread released from settle finds
      // it in the very next drain.
      lock.lock();
      busy_ = false;
      idle_.notify_all();
    }
  }

  MainThreadDispatcher& back_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  // Starts at the clock's epoch, so it does not hold back the first event.
  Clock::time_point lastDue_{};
  bool busy_ = false;
  int64_t busyFrame_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

namespace {

template <class Base>
class LocalAd : public Base, public std::enable_shared_from_this<LocalAd<Base>> {
 public:
  // Gives the state plain pointers back to the ad. The typed rewarded pointer lets tickCard reach
  // the reward event without a cast.
  explicit LocalAd(std::shared_ptr<LocalAdNetwork::AdState> state) : state_(std::move(state)) {
    state_->ad = this;
    if constexpr (std::is_same_v<Base, RewardedAd>) state_->rewarded = this;
  }
  // The state can outlive the ad, in the pending list or in a closure, so the pointers are
  // cleared. bannerShowing tests ad, which is how dropping a banner removes its strip.
  ~LocalAd() override {
    state_->ad = nullptr;
    state_->rewarded = nullptr;
  }

  void loadAd(const AdRequest& request) override {
    // network becomes null when the network is destroyed first; an ad still held by the game then
    // ignores loads and shows.
    if (state_->destroyed || state_->network == nullptr) return;
    state_->network->startLoadFor(state_, request);
  }
  bool isLoaded() const override { return state_->loaded && !state_->destroyed; }
  void destroy() override {
    {
      // Waits for a load event being raised. The mutex is not recursive and the raising thread
      // holds it while listeners run, so a load listener must not call destroy or loadAd on its
      // own ad directly; it hands that on with executeOnNextFrame.
      std::lock_guard<std::mutex> lock(state_->raising);
      state_->destroyed = true;
    }
    state_->loaded = false;
    state_->loading = false;
  }
  void showAd() {
    // Showing an ad that is not loaded does nothing and raises no event. Clearing loaded below
    // makes a second show of the same load do nothing too.
    if (!isLoaded() || state_->network == nullptr) return;
    state_->loaded = false;  // a shown ad is used up
    state_->keepAlive = this->shared_from_this();
    state_->network->requestShowFor(state_);
  }

  const std::shared_ptr<LocalAdNetwork::AdState>& state() const { return state_; }

 private:
  std::shared_ptr<LocalAdNetwork::AdState> state_;
};

// Has no show method: a successful load makes it the current banner, and updateBanner puts up the
// strip.
class LocalBanner : public LocalAd<BannerView> {
 public:
  using LocalAd::LocalAd;
};
class LocalInterstitial : public LocalAd<InterstitialAd> {
 public:
  using LocalAd::LocalAd;
  void show() override { showAd(); }
};
class LocalRewarded : public LocalAd<RewardedAd> {
 public:
  using LocalAd::LocalAd;
  void show() override { showAd(); }
};

// Lets the card take every touch, so nothing under it reacts (the interface counts the
// pointer as over it).
class AdTouchBlocker : public Component, public PointerHandler {
  ENG_COMPONENT(AdTouchBlocker)
};

constexpr int kCardSortOrder = 32000;
constexpr int kBannerSortOrder = 31000;
const Vec2 kReference{1080.0f, 1920.0f};

// Equal anchors place a box of the given size at a point of the parent; anchors 0 and 1 with size
// 0 fill the parent.
Object* node(World& w, Object* parent, const char* name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pos,
             Vec2 size, Vec2 pivot = Vec2(0.5f)) {
  Object* o = w.createObject(name, parent);
  auto* rt = o->addComponent<RectTransform>();
  rt->set(anchorMin, anchorMax, pivot, pos, size);
  return o;
}

Object* centred(World& w, Object* parent, const char* name, Vec2 pos, Vec2 size) {
  return node(w, parent, name, Vec2(0.5f), Vec2(0.5f), pos, size);
}

Image* image(Object* o, const std::shared_ptr<Sprite>& sprite, Color color, bool raycast = false) {
  auto* img = o->addComponent<Image>();
  img->sprite = sprite;
  img->color = color;
  img->raycastTarget = raycast;
  // A sprite with a border is nine-sliced, so its corners keep their shape at any size.
  if (sprite && sprite->border != Vec4(0.0f)) img->type = ImageType::Sliced;
  return img;
}

// The size is an upper limit: best fit shrinks long text down to 16. Labels do not take touches,
// so a press on the X reaches the button under it. An outline with zero alpha means none.
Text* label(Object* o, const std::string& s, float size, Color color, bool bold,
            Color outline = Color(0.0f)) {
  auto* t = o->addComponent<Text>();
  t->text = s;
  t->fontSize = size;
  t->fontStyle = bold ? FontStyle::Bold : FontStyle::Regular;
  t->hAlign = HAlign::Center;
  t->vAlign = VAlign::Middle;
  t->color = color;
  t->raycastTarget = false;
  t->bestFit = true;
  t->minSize = 16.0f;
  t->maxSize = size;
  if (outline.a > 0.0f) {
    t->outline = true;
    t->outlineColor = outline;
    t->outlineDistance = 3.0f;
  }
  return t;
}

void shadow(Object* o, Color c, Vec2 d) {
  auto* s = o->addComponent<Shadow>();
  s->effectColor = c;
  s->effectDistance = d;
}

Object* canvasRoot(World& w, const char* name, int sortOrder) {
  Object* root = w.createObject(name);
  root->dontDestroyOnLoad = true;
  auto* canvas = root->addComponent<Canvas>();
  canvas->sortOrder = sortOrder;
  canvas->ignoreReservedArea = true;
  canvas->referenceResolution = kReference;
  canvas->matchWidthOrHeight = 0.5f;
  return root;
}

Color withAlpha(Color c, float a) {
  c.a = a;
  return c;
}

}  // namespace

struct LocalAdNetwork::Card {
  std::shared_ptr<AdState> ad;
  double openedAt = 0.0;
  float duration = 0.0f;
  bool earned = false;
  // Set when this card did the pausing, so closing it does not resume a game that was already
  // paused.
  bool pausedGame = false;
  Ref<Object> root;
  Ref<Text> countdown;
  Ref<Object> closeObject;
  Ref<Button> closeButton;
};

// events_ keeps a reference to nextFrame_, which the class declares earlier so that it is built
// first and destroyed last. Failures and delays have separate generators, so the number of events
// raised does not change which loads fail.
LocalAdNetwork::LocalAdNetwork(LocalAdSettings settings)
    : settings_(settings),
      failures_(settings.failureSeed),
      delays_(settings.delaySeed),
      events_(std::make_unique<EventThread>(nextFrame_)) {}

LocalAdNetwork::~LocalAdNetwork() {
  // The thread first: nothing is raised from here on, and every event it held is back
  // on this thread to be let go.
  events_.reset();
  for (auto& weak : ads_)
    if (auto ad = weak.lock()) ad->network = nullptr;
  // Breaks the cycle between ad and state for shows that never opened; without it those ads would
  // never be freed.
  for (auto& ad : pending_) ad->keepAlive.reset();
  if (card_) card_->ad->keepAlive.reset();
}

void LocalAdNetwork::setRequestConfiguration(const RequestConfiguration& config) {
  config_ = config;
}

void LocalAdNetwork::initialize(std::function<void(const InitializationStatus&)> done) {
  ++initializeCalls_;
  if (done) initPending_.push_back(std::move(done));
  // Another call before completion moves the due time on, and the callbacks run together. With
  // initSeconds at 0.3, calls at 1.0 and 1.2 both complete from 1.5 on. A negative initDue_ means
  // nothing is waiting.
  initDue_ = world_->time().unscaledTime + settings_.initSeconds;
}

template <class T>
static std::shared_ptr<T> makeAd(LocalAdNetwork& net, LocalAdNetwork::Kind kind,
                                 const std::string& unitId,
                                 std::vector<std::weak_ptr<LocalAdNetwork::AdState>>& list) {
  // The state comes first because the ad's constructor writes into it; self can be set once a
  // shared_ptr owns the ad. The network's list is weak, so the caller decides how long the ad
  // lives.
  auto state = std::make_shared<LocalAdNetwork::AdState>();
  state->kind = kind;
  state->unitId = unitId;
  state->network = &net;
  auto ad = std::make_shared<T>(state);
  state->self = ad;
  list.push_back(state);
  return ad;
}

std::shared_ptr<BannerView> LocalAdNetwork::createBanner(const std::string& unitId, AdSize,
                                                         AdPosition) {
  return makeAd<LocalBanner>(*this, Kind::Banner, unitId, ads_);
}

std::shared_ptr<InterstitialAd> LocalAdNetwork::createInterstitial(const std::string& unitId) {
  return makeAd<LocalInterstitial>(*this, Kind::Interstitial, unitId, ads_);
}

std::shared_ptr<RewardedAd> LocalAdNetwork::createRewarded(const std::string& unitId) {
  return makeAd<LocalRewarded>(*this, Kind::Rewarded, unitId, ads_);
}

void LocalAdNetwork::openAdInspector(std::function<void(const std::string* error)> closed) {
  ++inspectorOpens_;
  // There is nothing to inspect locally: it closes at once, without an error.
  if (closed) executeOnNextFrame([closed] { closed(nullptr); });
}

void LocalAdNetwork::executeOnNextFrame(std::function<void()> work) {
  nextFrame_.enqueue(std::move(work));
}

// Restarts the load if one is under way: the new due time replaces the old one, and an ad that was
// loaded counts as unloaded until the new result arrives.
void LocalAdNetwork::startLoadFor(const std::shared_ptr<AdState>& ad, const AdRequest& request) {
  loads_.push_back({ad->kind, ad->unitId, request});
  {
    std::lock_guard<std::mutex> lock(ad->raising);
    ++ad->loadSerial;  // an earlier load's event still on its way changes nothing
  }
  ad->loaded = false;
  ad->loading = true;
  // With failLoads set or a rate of 0 no number is drawn. At a rate of 0.25 a draw of 0.2 fails
  // and one of 0.3 loads.
  ad->loadFails = settings_.failLoads ||
                  (settings_.failureRate > 0.0f && failures_.value() < settings_.failureRate);
  ad->loadDue = world_->time().unscaledTime + settings_.loadSeconds;
}

void LocalAdNetwork::requestShowFor(const std::shared_ptr<AdState>& ad) {
  pending_.push_back(ad);
}

bool LocalAdNetwork::fingerDown() const {
  const Input* input = world_->get<Input>();
  // A world without Input counts as finger up, so cards still open there.
  return input != nullptr && (input->pointerHeld() || input->pointerPressed());
}

void LocalAdNetwork::post(std::function<void()> raise, std::shared_ptr<void> keep) {
  // A negative minimum becomes 0 and a maximum below the minimum is raised to it. With 0.002 and
  // 0.030, a draw of 0.5 gives 0.016 seconds. The frame number passed on is what settle compares.
  const float lo = std::max(0.0f, settings_.eventDelayMin);
  const float hi = std::max(lo, settings_.eventDelayMax);
  const float delay = lo + (hi - lo) * delays_.value();
  events_->post(world_->time().frameCount, delay, std::move(raise), std::move(keep));
}

void LocalAdNetwork::frameBoundary() {
  boundaryFrame_ = world_->time().frameCount;
  // Must come before the drain: the waited-for events queue their state changes while being
  // raised, and this drain then applies them in the same frame.
  if (settings_.settleEachFrame) events_->settle(boundaryFrame_);
  nextFrame_.drain();
}

void LocalAdNetwork::awaitEvents() {
  events_->settleAll();
}

int LocalAdNetwork::eventsInFlight() const {
  return events_->inFlight();
}

void LocalAdNetwork::beginFrame(World&) {
  if (boundaryFrame_ != world_->time().frameCount) frameBoundary();

  const double now = world_->time().unscaledTime;
  if (initDue_ >= 0.0 && now >= initDue_) {
    initDue_ = -1.0;
    // Moved out so the closure owns the callbacks; the clear leaves the list empty for a later
    // initialize, since a moved-from vector's contents are unspecified.
    auto callbacks = std::move(initPending_);
    initPending_.clear();
    post([callbacks = std::move(callbacks)] {
      for (auto& done : callbacks) done(InitializationStatus{});
    });
  }

  std::erase_if(ads_, [](const std::weak_ptr<AdState>& w) { return w.expired(); });
  for (auto& weak : ads_) {
    auto ad = weak.lock();
    if (!ad || !ad->loading || now < ad->loadDue) continue;
    ad->loading = false;
    // The strong pointer travels with the event as its keep, so raw stays valid until the
    // listeners have run even if the game drops the ad.
    std::shared_ptr<Ad> owner = ad->self.lock();
    if (ad->destroyed || !owner) continue;  // gone: there is no one to tell
    const bool ok = !ad->loadFails;
    const uint64_t serial = ad->loadSerial;
    Ad* raw = owner.get();
    post(
        [this, ad, raw, ok, serial] {
          // Held until the listeners return, so destroy or a new load on the main thread waits for
          // them. The state change is queued before they are invoked, so work they pass to
          // executeOnNextFrame already sees isLoaded updated.
          std::lock_guard<std::mutex> lock(ad->raising);
          if (ad->destroyed || ad->loadSerial != serial) return;
          // The state the game reads changes between frames, before the work the
          // listeners hand on runs.
          nextFrame_.enqueue([this, ad, ok, serial] {
            // Checked again because the ad may have been destroyed or reloaded between the raise
            // and this drain. No lock is needed: both fields are written on the main thread, where
            // this runs.
            if (ad->destroyed || ad->loadSerial != serial) return;
            ad->loaded = ok;
            // The latest banner to load takes over the strip; a failed load leaves the current one
            // in place.
            if (ad->kind == Kind::Banner && ok) bannerAd_ = ad;
          });
          if (ok)
            raw->onAdLoaded.invoke();
          else
            raw->onAdFailedToLoad.invoke("no fill");
        },
        std::move(owner));
  }
  updateBanner();

  // The open card is ticked before a pending one is considered, and the pending entry is removed
  // before it opens. The first show asked for opens first.
  if (card_) tickCard();
  if (!card_ && !pending_.empty() && !fingerDown()) {
    auto next = pending_.front();
    pending_.erase(pending_.begin());
    openCard(next);
  }
}

// ---- Cards -------------------------------------------------------------------------------

void LocalAdNetwork::openCard(const std::shared_ptr<AdState>& ad) {
  // Must exist before buildCard, which stores the countdown and close control in it.
  card_ = std::make_unique<Card>();
  card_->ad = ad;
  card_->openedAt = world_->time().unscaledTime;
  card_->duration =
      ad->kind == Kind::Rewarded ? settings_.rewardedSeconds : settings_.interstitialSeconds;
  ad->showing = true;
  ++cardsShown_;
  if (pauseOnBackground_ && !world_->time().paused) {
    world_->time().paused = true;
    card_->pausedGame = true;
  }
  card_->root = buildCard();
  // Sets the countdown text and hides an interstitial's close control before the card is first
  // drawn.
  tickCard();
}

bool LocalAdNetwork::cardOpen() const {
  return card_ != nullptr;
}

bool LocalAdNetwork::cardIsRewarded() const {
  return card_ && card_->ad->kind == Kind::Rewarded;
}

float LocalAdNetwork::cardSecondsLeft() const {
  if (!card_) return 0.0f;
  // Uses unscaled time, so the countdown goes on while the card has paused the game. An
  // interstitial of 5 seconds opened at 10.0 has 1.5 left at 13.5.
  const double elapsed = world_->time().unscaledTime - card_->openedAt;
  return std::max(0.0f, card_->duration - static_cast<float>(elapsed));
}

bool LocalAdNetwork::closeAvailable() const {
  if (!card_) return false;
  return card_->ad->kind == Kind::Rewarded || cardSecondsLeft() <= 0.0f;
}

std::optional<Rect> LocalAdNetwork::closeTarget() const {
  if (!closeAvailable() || !card_->closeObject) return std::nullopt;
  auto* rt = card_->closeObject->getComponent<RectTransform>();
  if (rt == nullptr) return std::nullopt;
  return rt->screenRect();
}

bool LocalAdNetwork::closeCard() {
  if (!closeAvailable()) return false;
  finishCard();
  return true;
}

void LocalAdNetwork::tickCard() {
  Card& c = *card_;
  const float left = cardSecondsLeft();
  // Rounded up, so 4.2 seconds reads as 5 and the count does not show 0 while time is left.
  const int whole = static_cast<int>(std::ceil(left));
  const bool rewarded = c.ad->kind == Kind::Rewarded;
  // earned makes the reward happen once per card, although this runs each frame. It is posted
  // before the closed event, and events keep their order, so the listener hears of the reward
  // first.
  if (rewarded && left <= 0.0f && !c.earned) {
    c.earned = true;
    ++rewardsEarned_;
    if (RewardedAd* r = c.ad->rewarded)
      post([r] { r->onUserEarnedReward.invoke(AdReward{"Reward", 1.0}); }, c.ad->keepAlive);
  }
  if (c.countdown) {
    std::string s;
    if (rewarded)
      s = c.earned ? "Reward earned!" : "Reward in " + std::to_string(whole) + " s";
    else
      s = left > 0.0f ? "Close in " + std::to_string(whole) : "";
    if (c.countdown->text != s) c.countdown->text = s;
  }
  if (c.closeObject) c.closeObject->setActive(closeAvailable());
}

void LocalAdNetwork::finishCard() {
  // Taken out of card_ first, so cardOpen is already false and a repeated close finds nothing. The
  // local pointer frees the card at the end.
  std::unique_ptr<Card> card = std::move(card_);
  if (card->root) world_->destroy(card->root.get());
  if (card->pausedGame) world_->time().paused = false;
  card->ad->showing = false;
  // The event holds the ad until it has been raised.
  std::shared_ptr<Ad> keep = std::move(card->ad->keepAlive);
  if (keep) {
    // Taken before keep is moved into the event; the closure can use a plain pointer because the
    // event holds the ad.
    Ad* ad = keep.get();
    post([ad] { ad->onAdClosed.invoke(); }, std::move(keep));
  }
}

Object* LocalAdNetwork::buildCard() {
  World& w = *world_;
  const HouseAd& h = houseAd_;
  Object* root = canvasRoot(w, "AdCard", kCardSortOrder);

  Object* backdrop = node(w, root, "Backdrop", Vec2(0.0f), Vec2(1.0f), Vec2(0.0f), Vec2(0.0f));
  // The backdrop fills the screen and accepts touches, which with the blocker below keeps them
  // from the game.
  image(backdrop, nullptr, h.backdrop, true);
  backdrop->addComponent<AdTouchBlocker>();

  Object* card = centred(w, backdrop, "Card", Vec2(0.0f, -20.0f), Vec2(900.0f, 1320.0f));
  image(card, h.panelSprite, h.card);
  shadow(card, withAlpha(h.ink, 0.4f), Vec2(0.0f, -16.0f));

  Object* header = node(w, card, "Header", Vec2(0.5f, 1.0f), Vec2(0.5f, 1.0f), Vec2(0.0f, 0.0f),
                        Vec2(780.0f, 150.0f));
  image(header, h.pillSprite, h.accent);
  shadow(header, withAlpha(h.ink, 0.4f), Vec2(0.0f, -8.0f));
  Object* title = centred(w, header, "Headline", Vec2(0.0f), Vec2(720.0f, 130.0f));
  Text* t = label(title, h.headline, 68.0f, Color(1.0f), true, h.ink);
  t->wordWrap = false;

  Object* badge = node(w, card, "AdBadge", Vec2(0.0f, 1.0f), Vec2(0.0f, 1.0f), Vec2(70.0f, -130.0f),
                       Vec2(110.0f, 62.0f), Vec2(0.0f, 0.5f));
  image(badge, h.pillSprite, h.badge);
  label(centred(w, badge, "Label", Vec2(0.0f), Vec2(100.0f, 56.0f)), "Ad", 40.0f, h.ink, true);

  Object* frame = centred(w, card, "PictureFrame", Vec2(0.0f, 140.0f), Vec2(780.0f, 620.0f));
  image(frame, h.panelSprite, h.ink);
  Object* picture = centred(w, frame, "Picture", Vec2(0.0f), Vec2(756.0f, 596.0f));
  // White leaves the picture's own colours as they are; without a picture the panel shape is
  // tinted with the accent colour instead.
  image(picture, h.picture ? h.picture : h.panelSprite, h.picture ? Color(1.0f) : h.accent);
  if (h.art) {
    Object* art = node(w, picture, "Art", Vec2(0.0f), Vec2(1.0f), Vec2(0.0f), Vec2(0.0f));
    h.art(w, art);
  }
  Object* cta = centred(w, frame, "CallToAction", Vec2(0.0f, -230.0f), Vec2(460.0f, 110.0f));
  image(cta, h.pillSprite, h.badge);
  shadow(cta, withAlpha(h.ink, 0.4f), Vec2(0.0f, -6.0f));
  label(centred(w, cta, "Label", Vec2(0.0f), Vec2(420.0f, 96.0f)), h.callToAction, 52.0f, h.ink,
        true);

  Object* body = centred(w, card, "Body", Vec2(0.0f, -330.0f), Vec2(780.0f, 250.0f));
  label(body, h.body, 50.0f, h.ink, true);

  Object* countdown = centred(w, card, "Countdown", Vec2(0.0f, -560.0f), Vec2(700.0f, 90.0f));
  // Left empty here; tickCard writes the wording through this reference.
  card_->countdown = label(countdown, "", 46.0f, withAlpha(h.ink, 0.75f), false);

  Object* close = node(w, card, "Close", Vec2(1.0f, 1.0f), Vec2(1.0f, 1.0f), Vec2(-10.0f, 10.0f),
                       Vec2(120.0f, 120.0f), Vec2(0.5f));
  image(close, h.circleSprite ? h.circleSprite : h.pillSprite, h.ink, true);
  shadow(close, withAlpha(h.ink, 0.4f), Vec2(0.0f, -6.0f));
  auto* button = close->addComponent<Button>();
  // Goes through closeCard, so a press before an interstitial's countdown ends is refused just
  // like a call from code.
  button->onClick.addListener([this] { closeCard(); });
  label(centred(w, close, "X", Vec2(0.0f), Vec2(100.0f, 100.0f)), "X", 60.0f, Color(1.0f), true);
  card_->closeObject = close;
  card_->closeButton = button;
  return root;
}

// ---- The banner ---------------------------------------------------------------------------

bool LocalAdNetwork::bannerShowing() const {
  auto ad = bannerAd_.lock();
  // Does not ask whether the ad is loaded, so the strip stays up while the banner reloads and
  // after a reload that fails.
  return ad && !ad->destroyed && ad->ad != nullptr;
}

float LocalAdNetwork::bannerHeight() const {
  return bannerShowing() ? bannerSlotHeight(AdSize::SmartBanner) : 0.0f;
}

float LocalAdNetwork::bannerSlotHeight(AdSize) const {
  // Works before attach and without a UiSystem by assuming a height of 960: at the default share
  // of 0.075 the slot is 72 pixels, and on a screen 1920 high it is 144.
  const UiSystem* ui = world_ != nullptr ? world_->get<UiSystem>() : nullptr;
  const float h = ui != nullptr ? ui->screenSize().y : 960.0f;
  return std::round(h * settings_.bannerShare);
}

// The strip covers the slot; laying the app out around it is the app's part, as on a
// phone: a network that pushed the interface up would move it on every load.
void LocalAdNetwork::updateBanner() {
  // Builds or removes the strip when the answer changes; a new banner taking over from a showing
  // one keeps the same strip.
  const bool show = bannerShowing();
  if (show && !bannerRoot_) bannerRoot_ = buildBanner();
  if (!show && bannerRoot_) {
    world_->destroy(bannerRoot_.get());
    bannerRoot_.reset();
  }
}

Object* LocalAdNetwork::buildBanner() {
  World& w = *world_;
  const HouseAd& h = houseAd_;
  Object* root = canvasRoot(w, "AdBanner", kBannerSortOrder);
  // Anchored to the same share of the height that bannerSlotHeight multiplies by, so the strip
  // matches the room the interface reserved.
  Object* strip =
      node(w, root, "Strip", Vec2(0.0f), Vec2(1.0f, settings_.bannerShare), Vec2(0.0f), Vec2(0.0f));
  image(strip, nullptr, h.card, true);
  strip->addComponent<AdTouchBlocker>();
  Object* rule = node(w, strip, "Rule", Vec2(0.0f, 1.0f), Vec2(1.0f, 1.0f), Vec2(0.0f),
                      Vec2(0.0f, 6.0f), Vec2(0.5f, 1.0f));
  image(rule, nullptr, h.accent);
  Object* badge = node(w, strip, "AdBadge", Vec2(0.0f, 0.5f), Vec2(0.0f, 0.5f), Vec2(30.0f, 0.0f),
                       Vec2(90.0f, 54.0f), Vec2(0.0f, 0.5f));
  image(badge, h.pillSprite, h.badge);
  label(centred(w, badge, "Label", Vec2(0.0f), Vec2(80.0f, 48.0f)), "Ad", 34.0f, h.ink, true);
  Object* text =
      node(w, strip, "Text", Vec2(0.0f), Vec2(1.0f), Vec2(60.0f, 0.0f), Vec2(-260.0f, -20.0f));
  // Falls back to the headline when the house ad has no banner text.
  label(text, h.bannerText.empty() ? h.headline : h.bannerText, 44.0f, h.ink, true);
  return root;
}

}  // namespace eng
