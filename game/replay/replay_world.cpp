/*
 * Re-runs a recording in a world of its own, then plays it back from memory without simulating
 * again. build() makes the world, puts back the level's starting state, loads the scene and steps
 * through the recorded frames, while the Tape captures body positions after steps and object poses
 * at drawn frames. finish() drops the tracks a seek has no need of and compares the bodies with
 * the live run. After that seek() writes stored poses to the objects and turns the camera by the
 * orbit, and draw() renders the result with the caller's renderer.
 */
#include "game/replay/replay_world.h"

#include <algorithm>
#include <utility>

#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/clock.h"
#include "engine/platform/log.h"
#include "engine/platform/preference_store.h"
#include "engine/platform/random.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/sdk/local_ads.h"
#include "engine/sdk/sdk.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "game/flow/gameManager.h"
#include "game/ragdoll/Player.h"
#include "game/replay/replay_recorder.h"
#include "game/services/level_state.h"
#include "game/services/tunables.h"
#include "game/settings/Settings.h"
#include "game/weapons/weapon_catalogue.h"

namespace game {

namespace {

// The shared random sequence is the live world's: whatever the replay world draws (its
// start-up, its hooks when a seek shows or hides an object) is given back.
class KeepSharedRandom {
 public:
  KeepSharedRandom() : state_(eng::Random::shared().state()) {}
  // Runs on early returns as well, so a build() that fails also gives the sequence back.
  ~KeepSharedRandom() { eng::Random::shared().setState(state_); }
  KeepSharedRandom(const KeepSharedRandom&) = delete;
  KeepSharedRandom& operator=(const KeepSharedRandom&) = delete;

 private:
  eng::Random::State state_;
};

// A frame's flags fit in one byte: bit 0 says whether the object is active and bits 1 to 7 whether
// each renderer is enabled. Following more renderers needs a wider type than uint8_t.
constexpr size_t kMaxRenderers = 7;
// Frames the replay world may play to start its ad network as the live one was.
constexpr int kWarmFrames = 300;

bool isRenderer(const eng::Component& c) {
  return dynamic_cast<const eng::MeshRenderer*>(&c) != nullptr ||
         dynamic_cast<const eng::LineRenderer*>(&c) != nullptr ||
         dynamic_cast<const eng::TrailRenderer*>(&c) != nullptr ||
         dynamic_cast<const eng::ParticleSystem*>(&c) != nullptr;
}

}  // namespace

// Sees the replay world's physics steps and its drawn frames for the ReplayWorld.
class ReplayWorld::Tape : public eng::System {
 public:
  explicit Tape(ReplayWorld& owner) : owner_(owner) {}
  void fixedStep(eng::World&, float) override {
    // The hooks also run while build() warms the world up and plays the level up to the release;
    // stepping_ and drawing_ keep those steps and frames out of the capture.
    if (owner_.stepping_) owner_.captureStep();
  }
  void render(eng::World&) override {
    if (owner_.drawing_) owner_.captureFrame();
  }

 private:
  ReplayWorld& owner_;
};

ReplayWorld::~ReplayWorld() {
  // The world's hooks may draw from the shared sequence as its objects go.
  KeepSharedRandom keep;
  // The world's objects go while the content they were built from still exists, and both go while
  // keep is in scope.
  built_.world.reset();
  built_.content.reset();
}

std::unique_ptr<ReplayWorld> ReplayWorld::build(const FlingRecording& rec,
                                                const std::filesystem::path& contentRoot,
                                                std::string* why) {
  auto fail = [why](std::string text) -> std::unique_ptr<ReplayWorld> {
    if (why) *why = std::move(text);
    return nullptr;
  };
  // Past this check there is at least one frame to run, which frames.front() below needs, and
  // every index up to endFrame is valid.
  if (rec.releaseFrame < 0 || rec.releaseFrame >= rec.endFrame ||
      rec.endFrame > static_cast<int>(rec.frames.size()))
    return fail("the recording holds no fling");
  KeepSharedRandom keep;
  std::unique_ptr<ReplayWorld> out(new ReplayWorld());

  WorldBackends b;
  auto prefs = std::make_unique<eng::MemoryPreferenceStore>();
  // Filled before the world is built, so that whatever reads preferences during start-up finds the
  // live world's values.
  for (const eng::PreferenceEntry& e : rec.start.prefs) prefs->write(e.key, e.value);
  b.prefs = std::move(prefs);
  b.clock = std::make_unique<eng::FixedClock>(rec.start.clock);
  // Each frame waits for the ad events of the frames before it, so the run repeats.
  eng::LocalAdSettings ads;
  ads.settleEachFrame = true;
  b.sdk.ads = std::make_unique<eng::LocalAdNetwork>(ads);
  b.drawableSize = rec.frames.front().screen;
  if (b.drawableSize.x < 1.0f || b.drawableSize.y < 1.0f) b.drawableSize = {1080.0f, 1920.0f};
  b.contentRoot = contentRoot;
  out->built_ = buildWorld(std::move(b));
  if (!out->built_.ok()) return fail("the replay world could not be built (see the log)");
  eng::World& w = *out->built_.world;
  if (ReplayRecorder* own = ReplayRecorder::of(w)) own->setEnabled(false);
  w.emplace<Tape>(*out);

  const LevelStart& s = rec.start;
  auto* input = w.get<eng::Input>();
  auto* renderer = w.get<eng::Renderer>();
  auto* ui = w.get<eng::UiSystem>();
  // A level after the first finds the ad network started and its banner up (the strip
  // it keeps free moves the interface): the replay world plays the level once for that.
  if (s.adsReady) {
    w.loadSceneNow(s.scene);
    auto* net =
        eng::Sdks::of(w) ? dynamic_cast<eng::LocalAdNetwork*>(&eng::Sdks::of(w)->ads()) : nullptr;
    for (int i = 0; net && i < kWarmFrames; ++i) {
      // At least two steps are run (i > 1) even when the ad state matches at once, and at most 300
      // of 1/60 s, which is five seconds. If the state is never reached, the build goes on without
      // it.
      if (net->initializeCalls() > 0 && net->bannerShowing() == s.bannerShowing && i > 1) break;
      w.step(1.0f / 60.0f);
    }
    if (auto* store = w.get<eng::PreferenceStore>()) {
      // Playing the level may have written preferences. Deleting them all first also removes keys
      // the starting state did not have.
      store->deleteAll();
      for (const eng::PreferenceEntry& e : s.prefs) store->write(e.key, e.value);
    }
  }

  // What outlives a scene load, as the live world had it when the level began.
  if (auto* t = w.get<Tunables>()) *t = s.tunables;
  if (Settings* settings = Settings::of(w))
    for (int i = 0; i < kSettingCount; ++i)
      settings->override(static_cast<Setting>(i), s.settings[static_cast<size_t>(i)]);
  if (LevelState* level = levelState(w)) {
    level->isBonusLevel = s.isBonusLevel;
    level->isBonusHitLevel = s.isBonusHitLevel;
    level->isBossLevel = s.isBossLevel;
    level->isMultiplierLevel = s.isMultiplierLevel;
    level->isbreakByWeapon = s.isbreakByWeapon;
    level->isWeaponPicked = s.isWeaponPicked;
    level->fallPlayerTime = s.fallPlayerTime;
    level->thrownBreakReadyAt = s.thrownBreakReadyAt;
  }
  if (auto* catalogue = w.get<WeaponCatalogue>())
    catalogue->selectedWeaponeId = s.selectedWeaponeId;
  // Set after the warm-up, which moves the clock and the random sequence on, and before the scene
  // load, which may read both. The accumulator decides in which frame a physics step falls: with
  // 0.02 s steps, 0.015 left over plus a frame of 0.016 makes one step, while starting from 0
  // makes none.
  w.time() = s.time;
  w.setFixedAccumulator(s.accumulator);
  eng::Random::shared().setState(s.random);
  if (input) input->push({eng::InputEvent::Type::PointerMove, s.pointer, eng::Key::Unknown});
  w.loadSceneNow(s.scene);
  if (w.activeSceneIndex() != s.scene) return fail("the level's scene did not load");

  for (int i = 0; i < rec.endFrame; ++i) {
    const RecordedFrame& f = rec.frames[static_cast<size_t>(i)];
    if (renderer && f.screen.x >= 1.0f && f.screen.y >= 1.0f) {
      renderer->setDrawableSize(static_cast<int>(f.screen.x), static_cast<int>(f.screen.y));
      if (ui) ui->setScreenSize(f.screen);
    }
    if (input)
      for (const eng::InputEvent& e : f.events) input->push(e);
    // Written anew before each step, since the step before may have changed them.
    w.time().timeScale = f.timeScale;
    w.time().fixedDeltaTime = f.fixedDeltaTime;
    w.time().paused = f.paused;
    // The release frame is time 0 and each later frame adds its length: two frames of 0.016 and
    // 0.017 give 0, 0.016 and 0.033. This has to come before the step, because captureFrame takes
    // its frame index from the size of this list.
    if (i >= rec.releaseFrame)
      out->frameTimes_.push_back(i == rec.releaseFrame ? 0.0 : out->frameTimes_.back() + f.dt);
    out->drawing_ = i >= rec.releaseFrame;
    // The release frame is drawn as frame 0, but its own physics steps ran before the fling and
    // are not captured. Its final positions are taken once after the step instead, which gives the
    // recorder's layout: the release first, then one entry for each step.
    out->stepping_ = i > rec.releaseFrame;
    w.step(f.dt);
    // Where the steps after the release start from.
    if (i == rec.releaseFrame) out->captureStep();
  }
  out->drawing_ = out->stepping_ = false;
  out->finish(rec);
  return out;
}

void ReplayWorld::captureStep() {
  std::vector<eng::Vec3>& at = bodies_.emplace_back();
  for (const eng::Rigidbody* rb : world().activeComponents<eng::Rigidbody>())
    at.push_back(rb->object().transform().position());
}

void ReplayWorld::captureFrame() {
  const int k = static_cast<int>(frameTimes_.size()) - 1;
  eng::World& w = world();
  // Looked up until a main camera is found and then kept, so the replay follows that same object
  // throughout.
  if (!cameraObject_) {
    if (eng::Camera* cam = eng::Camera::main(w))
      cameraObject_ = eng::Ref<eng::Object>(&cam->object());
  }
  const eng::Camera* cam = cameraObject_ ? cameraObject_->getComponent<eng::Camera>() : nullptr;
  // One entry for each captured frame, 60 when there is no camera, so that seek() can index the
  // list by frame.
  fieldOfView_.push_back(cam ? cam->fieldOfView : 60.0f);
  for (eng::Object* o : w.allObjects()) {
    // Interface objects are not tracked, so a seek leaves them alone.
    if (o->getComponent<eng::RectTransform>() != nullptr) continue;
    auto [it, fresh] = trackIndex_.try_emplace(o, tracks_.size());
    // The map is keyed by address, which may be used again after an object is freed. The old
    // track's Ref then no longer yields o, and that tells the two apart.
    if (!fresh && tracks_[it->second].object.get() != o) {
      // A new object where a freed one was.
      it->second = tracks_.size();
      fresh = true;
    }
    if (fresh) {
      Track& t = tracks_.emplace_back();
      t.object = eng::Ref<eng::Object>(o);
      t.first = k;
      // The renderers are listed once, when the object is first seen; one added to it later is not
      // followed.
      for (const auto& c : o->components())
        if (t.renderers.size() < kMaxRenderers && isRenderer(*c)) t.renderers.emplace_back(c.get());
    }
    Track& t = tracks_[it->second];
    const eng::Transform& tr = o->transform();
    Pose p{tr.localPosition(), tr.localRotation(), tr.localScale()};
    uint8_t flags = o->activeSelf() ? 1 : 0;
    for (size_t r = 0; r < t.renderers.size(); ++r)
      if (t.renderers[r] && t.renderers[r]->enabled()) flags |= static_cast<uint8_t>(2u << r);
    if (!t.poses.empty() &&
        (t.poses.back().position != p.position || t.poses.back().rotation != p.rotation ||
         t.poses.back().scale != p.scale || t.flags.back() != flags))
      t.changes = true;
    // An object missing from frames in between (it cannot be) keeps its last pose.
    while (t.first + static_cast<int>(t.poses.size()) < k) {
      t.poses.push_back(t.poses.empty() ? p : t.poses.back());
      t.flags.push_back(t.flags.empty() ? flags : t.flags.back());
    }
    t.poses.push_back(p);
    t.flags.push_back(flags);
  }
}

void ReplayWorld::finish(const FlingRecording& rec) {
  // The map holds positions in tracks_, which no longer fit once tracks are erased below.
  trackIndex_.clear();
  // What stood still from the first frame to the last stays as the world left it.
  const eng::Object* camera = cameraObject_.get();
  // A track that begins after frame 0 is kept even if it never changes, because seek() has to hide
  // its object in earlier frames. The camera is kept because the orbit turns it, and each seek has
  // to put its recorded pose back first.
  std::erase_if(tracks_, [camera](const Track& t) {
    return !t.object || (t.first == 0 && !t.changes && t.object.get() != camera);
  });
  if (Player* p = levelFlow(world()) ? levelFlow(world())->getPlayer() : nullptr)
    if (p->spine) pivotObject_ = p->spine;
  // Positions are compared exactly, entry 0 being the release. If the shared part agrees but the
  // lengths differ, say 121 entries against 125, the drift is set to the shorter length, 121. A
  // drift is only logged, and the replay is still shown.
  const size_t n = std::min(bodies_.size(), rec.liveBodies.size());
  for (size_t i = 0; i < n && firstDrift_ < 0; ++i)
    if (bodies_[i] != rec.liveBodies[i]) firstDrift_ = static_cast<int>(i);
  if (firstDrift_ < 0 && bodies_.size() != rec.liveBodies.size()) firstDrift_ = static_cast<int>(n);
  if (firstDrift_ >= 0)
    eng::logWarning("replay: the replayed fling parts from the live run at step {} of {}",
                    firstDrift_, bodies_.size());
  seek(frameCount() - 1);
  seek(0);
}

void ReplayWorld::frameAt(double seconds, int* frame, float* between) const {
  int f = 0;
  float b = 0.0f;
  if (!frameTimes_.empty() && seconds > 0.0) {
    // upper_bound gives the first frame later than seconds, so the one before it is showing. With
    // times 0, 0.016 and 0.032 and seconds at 0.02 it points to index 2, which makes f 1 and b
    // (0.02 - 0.016) / 0.016 = 0.25. Of several frames with the same time, the last is chosen.
    const auto it = std::upper_bound(frameTimes_.begin(), frameTimes_.end(), seconds);
    f = static_cast<int>(it - frameTimes_.begin()) - 1;
    if (f >= frameCount() - 1) {
      f = frameCount() - 1;
    } else {
      const double span =
          frameTimes_[static_cast<size_t>(f + 1)] - frameTimes_[static_cast<size_t>(f)];
      b = span > 0.0 ? static_cast<float>((seconds - frameTimes_[static_cast<size_t>(f)]) / span)
                     : 0.0f;
    }
  }
  if (frame) *frame = f;
  if (between) *between = std::clamp(b, 0.0f, 1.0f);
}

void ReplayWorld::seekTime(double seconds) {
  int f = 0;
  float b = 0.0f;
  frameAt(seconds, &f, &b);
  seek(f, b);
}

void ReplayWorld::seek(int frame, float between) {
  if (frameTimes_.empty()) return;
  KeepSharedRandom keep;
  frame_ = std::clamp(frame, 0, frameCount() - 1);
  // The last frame has no next one to blend towards, so the fraction becomes 0 there. Reading
  // fieldOfView_[f + 1] below relies on this.
  between_ = frame_ + 1 < frameCount() ? std::clamp(between, 0.0f, 1.0f) : 0.0f;
  for (Track& t : tracks_) {
    eng::Object* o = t.object.get();
    if (o == nullptr) continue;
    const int i = frame_ - t.first;
    // The object did not exist yet at this frame, but it does in the finished world, so it is
    // hidden.
    if (i < 0) {
      if (o->activeSelf()) o->setActive(false);
      continue;
    }
    const size_t at = std::min(static_cast<size_t>(i), t.poses.size() - 1);
    Pose p = t.poses[at];
    const uint8_t flags = t.flags[at];
    // Blends only towards a frame in which the object is active, and only over less than
    // kStepJump. A longer move is taken as a jump, and mixing it would show the object sweeping
    // through the space between. The flags are not mixed; they stay those of the earlier frame.
    if (between_ > 0.0f && at + 1 < t.poses.size() && (t.flags[at + 1] & 1) != 0) {
      const Pose& q = t.poses[at + 1];
      if (glm::length(q.position - p.position) < eng::World::kStepJump) {
        p.position = glm::mix(p.position, q.position, between_);
        p.rotation = glm::slerp(p.rotation, q.rotation, between_);
        p.scale = glm::mix(p.scale, q.scale, between_);
      }
    }
    eng::Transform& tr = o->transform();
    tr.setLocalPosition(p.position);
    tr.setLocalRotation(p.rotation);
    tr.setLocalScale(p.scale);
    // Switched only on a change, so hooks do not run at every seek, and after the pose is written,
    // so an object that appears is already in its place.
    if (o->activeSelf() != ((flags & 1) != 0)) o->setActive((flags & 1) != 0);
    for (size_t r = 0; r < t.renderers.size(); ++r) {
      eng::Component* c = t.renderers[r].get();
      const bool on = (flags & (2u << r)) != 0;
      if (c && c->enabled() != on) c->setEnabled(on);
    }
  }
  if (eng::Camera* cam = camera()) {
    const size_t f = static_cast<size_t>(frame_);
    float fov = fieldOfView_[f];
    if (between_ > 0.0f) fov += (fieldOfView_[f + 1] - fov) * between_;
    cam->fieldOfView = fov;
  }
  // Comes after the recorded camera pose is written back, so turns do not add up from one seek to
  // the next.
  applyOrbit();
}

// Only stores the clamped angles; they reach the camera with the next seek.
void ReplayWorld::setOrbit(float yawDegrees, float pitchDegrees) {
  yaw_ = std::clamp(yawDegrees, -kMaxYaw, kMaxYaw);
  pitch_ = std::clamp(pitchDegrees, -kMaxPitch, kMaxPitch);
}

void ReplayWorld::applyOrbit() {
  eng::Object* cam = cameraObject_.get();
  if (cam == nullptr || (yaw_ == 0.0f && pitch_ == 0.0f)) return;
  eng::Transform& tr = cam->transform();
  const eng::Vec3 eye = tr.position();
  const eng::Quat rot = tr.rotation();
  const eng::Vec3 forward = rot * eng::Vec3(0.0f, 0.0f, 1.0f);
  const eng::Vec3 right = rot * eng::Vec3(1.0f, 0.0f, 0.0f);
  // The pivot is where the body lies on the camera's line of sight.
  float depth = 10.0f;
  // Measured along the line of sight and kept to at least 1, so a body beside or behind the camera
  // cannot put the pivot at or behind the eye. Without a pivot object the depth stays 10.
  if (const eng::Object* pivot = pivotObject_.get())
    depth = std::max(1.0f, glm::dot(pivot->transform().position() - eye, forward));
  const eng::Vec3 centre = eye + forward * depth;
  // The right-hand factor applies first: the pitch about the camera's own right axis, then the yaw
  // about the world's vertical, so a camera without roll stays level.
  const eng::Quat turn = glm::angleAxis(glm::radians(-yaw_), eng::Vec3(0.0f, 1.0f, 0.0f)) *
                         glm::angleAxis(glm::radians(pitch_), right);
  // Eye and view turn together about the centre, so the centre stays in the middle of the picture
  // and the distance to it does not change. Normalising removes the rounding error of the product.
  tr.setPositionAndRotation(centre + turn * (eye - centre), glm::normalize(turn * rot));
}

eng::Camera* ReplayWorld::camera() const {
  return cameraObject_ ? cameraObject_->getComponent<eng::Camera>() : nullptr;
}

void ReplayWorld::draw(eng::Renderer& renderer) {
  eng::World& w = world();
  // The replay's cameras take their aspect from its own renderer's size.
  if (auto* own = w.get<eng::Renderer>()) own->setDrawableSize(renderer.width(), renderer.height());
  KeepSharedRandom keep;
  renderer.render(w);
}

}  // namespace game
