// The worst frame of an explosion: ten bones broken (the eleventh would end the run), so
// ten loose pieces lie in the room beside its loose props, and a nuke goes off under the ragdoll,
// pushing every one of them, playing its blast and floor fire and shaking the camera. Beside it,
// the same frame of the same room with an inert bomb in the same place.
//
// Counters: frame_ms (the blast's frame), next_ms and third_ms (the two after it), worst_ms
// (the worst of the three), reached (loose colliders the blast's sweep reaches), and in the
// explosion's run explosion_over_plain (its frame / the plain frame's) and
// worst_over_plain (the worst of its three frames / the worst of the plain three), each
// taken as the median of the runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/bench_world.h"
#include "engine/content/library.h"
#include "engine/core/world.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/log.h"
#include "engine/platform/preference_store.h"
#include "engine/platform/random.h"
#include "game/flow/gameManager.h"
#include "game/ragdoll/Player.h"
#include "game/weapons/bomb.h"
#include "game/world_builder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;

struct Room {
  game::GameWorld built;
  eng::World* world = nullptr;
  game::bomb* armed = nullptr;

  explicit Room(bool explode) {
    built = benchGameWorld();
    world = built.world.get();
    world->get<eng::PreferenceStore>()->setInt("level", 5);
    world->loadSceneNow(built.firstScene);
    step(150);
    game::gameManager* gm = world->findObjectOfType<game::gameManager>(true);
    gm->startGame();
    step(2);
    game::Player* player = gm->getPlayer();
    player->DisableBonesByLength(10, "");
    step(240);  // the break shots are over and the pieces have settled

    const eng::Vec3 spine = player->spine->transform().position();
    eng::Object* ledge = world->createObject("bench-ledge");
    ledge->setLayer(world->layerFromName("Room"));
    ledge->transform().setPosition(spine + eng::Vec3(0.0f, -0.45f, 0.0f));
    ledge->addComponent<eng::BoxCollider>()->size = {0.6f, 0.2f, 0.6f};
    eng::Object* b = built.content->instantiate("Explosives/Nuke", *world);
    b->transform().setPosition(spine);
    b->getComponent<eng::Rigidbody>()->isKinematic = true;
    armed = b->getComponent<game::bomb>();
    if (!explode) armed->bombIndex = 0;  // lands, never goes off
    step();                              // it lands; a nuke goes off on the next frame
  }
  ~Room() { eng::Log::get().clear(); }
  void step(int frames = 1) { world->run(frames, kFrame); }
};

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::vector<double> plainFrames, plainWorst;

void measure(benchmark::State& state, bool explode) {
  std::vector<double> frames, worst, after[2];
  int reached = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto room = std::make_unique<Room>(explode);
    if (!room->armed->isExploadBomb) {
      state.SkipWithError("the bomb did not land");
      break;
    }
    // What the blast's sweep reaches and pushes (everything loose but the ragdoll).
    reached = 0;
    for (const eng::RaycastHit& hit : room->world->get<eng::Physics>()->sphereCastAll(
             room->armed->transform().position(), 10.0f, {0.0f, 1.0f, 0.0f},
             eng::kMaxQueryDistance))
      if (hit.rigidbody && hit.rigidbody->object().tag() != "Player") ++reached;
    state.ResumeTiming();
    // The blast's frame and the two after it: what the blast starts (the pieces it
    // flings meeting everything, its effects' first frames) lands in those.
    double times[3];
    for (double& t : times) {
      const auto t0 = Clock::now();
      room->step();
      t = std::chrono::duration<double>(Clock::now() - t0).count();
    }
    frames.push_back(times[0]);
    after[0].push_back(times[1]);
    after[1].push_back(times[2]);
    worst.push_back(std::max({times[0], times[1], times[2]}));
    state.PauseTiming();
    eng::Object* model = room->armed->object().find("bombModel");
    if (explode == model->activeSelf()) {
      state.SkipWithError("the measured frame is not the blast's");
      break;
    }
    room.reset();
    state.ResumeTiming();
  }
  state.counters["frame_ms"] = 1e3 * median(frames);
  state.counters["next_ms"] = 1e3 * median(after[0]);
  state.counters["third_ms"] = 1e3 * median(after[1]);
  state.counters["worst_ms"] = 1e3 * median(worst);
  state.counters["reached"] = reached;
  if (!explode) {
    plainFrames = frames;
    plainWorst = worst;
  }
  if (explode && !plainFrames.empty()) {
    state.counters["explosion_over_plain"] = median(frames) / median(plainFrames);
    // The worst of the blast's three frames over the same three frames without one.
    state.counters["worst_over_plain"] = median(worst) / median(plainWorst);
  }
}

void BM_FrameWithoutExplosion(benchmark::State& state) {
  measure(state, false);
}
void BM_WorstExplosionFrame(benchmark::State& state) {
  measure(state, true);
}
// The plain frame first: the explosion's run reports the ratio to it.
BENCHMARK(BM_FrameWithoutExplosion)->Unit(benchmark::kMillisecond)->Iterations(25);
BENCHMARK(BM_WorstExplosionFrame)->Unit(benchmark::kMillisecond)->Iterations(25);

}  // namespace
