// Whole headless game frames on the real content, each beside the physics step of the
// same world in the same run: a room at rest, a room mid-fling, and a boss room with
// every bone broken and its loose pieces out; and a level-end coin burst (a 250-coin
// reward: 100 copies in flight to the counter).
//
// Counters per frame: physics_ms (time inside the physics step, its contact handlers
// included), frame_over_physics (whole frame / its physics), p50_ms and p99_ms, and
// allocs_per_frame and allocs_max (heap allocations the frame makes on its thread), and
// allocating_share (the share of frames that allocate at all). BENCH_ALLOC_SITES=FILE
// writes where the counted allocations were made (see alloc_counter.cpp).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/bench_world.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/physics.h"
#include "engine/platform/log.h"
#include "engine/platform/preference_store.h"
#include "engine/platform/random.h"
#include "engine/render/camera.h"
#include "game/flow/gameManager.h"
#include "game/ragdoll/Player.h"
#include "game/rewards/GemMagnetEffect.h"
#include "game/services/level_state.h"
#include "game/world_builder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;

// The game as the executable builds it, on the headless backends.
struct Game {
  game::GameWorld built;
  eng::World* world = nullptr;
  eng::PreferenceStore* prefs = nullptr;
  eng::Input* input = nullptr;
  eng::Physics* physics = nullptr;

  Game() {
    built = benchGameWorld();
    world = built.world.get();
    prefs = world->get<eng::PreferenceStore>();
    input = world->get<eng::Input>();
    physics = world->get<eng::Physics>();
  }
  ~Game() { eng::Log::get().clear(); }

  game::gameManager* gm() const { return world->findObjectOfType<game::gameManager>(true); }
  void step(int frames = 1) { world->run(frames, kFrame); }

  void open(int level, bool boss) {
    prefs->setInt("level", level);
    if (boss) {
      prefs->setInt("_isMasterLevelBOSS", 1);
      prefs->setInt("lastBonusPlayed", 6);
    }
    world->loadSceneNow(built.firstScene);
    step(150);  // start-up and the level banner
    gm()->startGame();
    step(2);
  }

  // Press on the character, drag up and to the side, let go.
  void fling() {
    eng::Camera* cam = gm()->cam.get();
    const eng::Vec2 at(cam->worldToScreenPoint(gm()->getPlayer()->spine->transform().position()));
    const eng::Vec2 to = at + eng::Vec2(350.0f, -350.0f);
    input->push({eng::InputEvent::Type::PointerDown, at, {}});
    step();
    input->push({eng::InputEvent::Type::PointerMove, to, {}});
    step();
    input->push({eng::InputEvent::Type::PointerUp, to, {}});
    step();
  }
};

enum class Scene { Rest, MidFling, BossLoose, CoinBurst };

// Builds the scene's game and brings it to the state to be measured.
std::unique_ptr<Game> prepare(Scene scene) {
  auto g = std::make_unique<Game>();
  switch (scene) {
    case Scene::Rest:
      g->open(5, false);
      g->step(240);  // standing still, the run going
      break;
    case Scene::MidFling:
      g->open(5, false);
      g->fling();
      break;
    case Scene::BossLoose:
      g->open(11, true);
      // Boss levels will shed mini players, which are not in the game yet; until then
      // the broken pieces come out as on any level, so the room holds every piece.
      g->world->get<game::LevelState>()->isBossLevel = false;
      g->gm()->getPlayer()->DisableBonesByLength(11, "");
      g->world->get<game::LevelState>()->isBossLevel = true;
      g->step(30);  // the loose pieces have spread
      break;
    case Scene::CoinBurst: {
      g->open(5, false);
      g->gm()->levelComplete(0.0f);
      g->step(2);
      eng::Object* meter = g->gm()->levelCompletePanel->find("RewardMeter");
      meter->getComponent<game::GemMagnetEffect>()->spawnCoinOnUI(eng::Vec3(0.0f), 250);
      break;
    }
  }
  return g;
}

// Frames measured before the scene is built anew: a fling is in the air for about a
// second; the other scenes do not run out.
int framesPerScene(Scene scene) {
  if (scene == Scene::CoinBurst) return 60;  // the copies land within 1.2 s
  return scene == Scene::MidFling ? 45 : 600;
}

void runFrames(benchmark::State& state, Scene scene) {
  std::unique_ptr<Game> g;
  std::vector<double> frames;
  frames.reserve(static_cast<size_t>(state.max_iterations));
  double physics = 0.0, total = 0.0, physicsAtStart = 0.0;
  long long allocations = 0, maxAllocations = 0, framesAllocating = 0;
  int left = 0;
  for (auto _ : state) {
    if (left == 0) {
      state.PauseTiming();
      if (g) physics += g->physics->busySeconds() - physicsAtStart;
      g.reset();
      g = prepare(scene);
      physicsAtStart = g->physics->busySeconds();
      left = framesPerScene(scene);
      state.ResumeTiming();
    }
    long long made = 0;
    const auto t0 = Clock::now();
    {
      const bench::CountAllocations counting;
      g->step();
      made = counting.count();
    }
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    allocations += made;
    maxAllocations = std::max(maxAllocations, made);
    framesAllocating += made > 0 ? 1 : 0;
    frames.push_back(s);
    total += s;
    --left;
  }
  if (g) physics += g->physics->busySeconds() - physicsAtStart;
  if (g) {
    int active = 0;
    const auto all = g->world->allObjects();
    for (const eng::Object* o : all) active += o->activeInHierarchy() ? 1 : 0;
    state.counters["objects"] = static_cast<double>(all.size());
    state.counters["active"] = active;
    state.counters["bodies"] =
        static_cast<double>(g->world->findObjectsOfType<eng::Rigidbody>().size());
  }
  std::sort(frames.begin(), frames.end());
  const auto at = [&](double q) {
    return frames.empty() ? 0.0 : frames[static_cast<size_t>(q * (frames.size() - 1))];
  };
  const double n = static_cast<double>(frames.size());
  state.counters["physics_ms"] = 1e3 * physics / n;
  state.counters["frame_over_physics"] = physics > 0.0 ? total / physics : 0.0;
  state.counters["p50_ms"] = 1e3 * at(0.5);
  state.counters["p99_ms"] = 1e3 * at(0.99);
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / n;
  state.counters["allocs_max"] = static_cast<double>(maxAllocations);
  state.counters["allocating_share"] = static_cast<double>(framesAllocating) / n;
}

void BM_GameFrameAtRest(benchmark::State& state) {
  runFrames(state, Scene::Rest);
}
void BM_GameFrameMidFling(benchmark::State& state) {
  runFrames(state, Scene::MidFling);
}
void BM_GameFrameBossLoosePieces(benchmark::State& state) {
  runFrames(state, Scene::BossLoose);
}
void BM_GameFrameCoinBurst(benchmark::State& state) {
  runFrames(state, Scene::CoinBurst);
}
BENCHMARK(BM_GameFrameAtRest)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_GameFrameMidFling)->Unit(benchmark::kMillisecond)->Iterations(450);
BENCHMARK(BM_GameFrameBossLoosePieces)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_GameFrameCoinBurst)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
