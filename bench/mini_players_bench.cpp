// What mini players cost a game frame, on the real content: the boss room with 44 copies
// alive (eleven bones' worth, four each) and a multiplier room after one gate's 20, each
// beside the same room with none, the two worlds stepped in turn on this thread's CPU
// clock so a shared machine's load falls on both alike.
//
// The character stands in both rooms (its puppet awake, holding the copies that touch it
// awake too). Counters: boss44_flying and
// gate20_flying (frame with the copies over the frame without, over the 3 s after their
// release), boss44_resting and gate20_resting (the same from 12 s on, when they lie
// still), boss44_asleep / gate20_asleep (the share of the copies' bodies asleep by then),
// none_ms (the resting frame without copies) and with_ms (with them, flying).
#include <benchmark/benchmark.h>

#include <time.h>

#include <memory>
#include <string>

#include "bench/bench_world.h"
#include "engine/core/world.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/log.h"
#include "engine/platform/preference_store.h"
#include "engine/platform/random.h"
#include "game/flow/gameManager.h"
#include "game/ragdoll/MiniRagdollPlayer.h"
#include "game/ragdoll/Player.h"
#include "game/services/level_state.h"
#include "game/world_builder.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFlyingFrames = 180;
constexpr int kSettleFrames = 720;
constexpr int kRestingFrames = 240;

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The first boss level (room 9) or the first multiplier level, its run started.
struct Room {
  game::GameWorld built;
  eng::World* world = nullptr;

  explicit Room(bool multiplier) {
    built = benchGameWorld();
    world = built.world.get();
    auto* prefs = world->get<eng::PreferenceStore>();
    prefs->setInt("level", 11);
    prefs->setInt("_isMasterLevelBOSS", 1);
    prefs->setInt("lastBonusPlayed", 6);
    prefs->setInt("bossLevelIndex", multiplier ? 1 : 0);
    world->loadSceneNow(built.firstScene);
    step(150);
    gm()->startGame();
    step(2);
  }
  game::gameManager* gm() const { return world->findObjectOfType<game::gameManager>(true); }
  game::LevelState& state() const { return *world->get<game::LevelState>(); }
  void step(int frames = 1) { world->run(frames, kFrame); }

  // Four copies from each bone's place, sprayed as a break sprays them.
  void releaseBossCopies() {
    game::Player* p = gm()->getPlayer();
    eng::Random& rng = eng::Random::shared();
    for (const game::bodyParts& part : p->_bodyParts)
      for (int i = 0; i < 4; ++i)
        p->spawnMiniPlayers(part.bodyPartRefT,
                            eng::Vec3(rng.range(-30.0f, 30.0f), rng.range(-30.0f, 30.0f), 0.0f), 1,
                            true);
  }
  // The low gate's burst, as the character flying through it starts it.
  void releaseGate() {
    eng::Object* gate = gm()->spawnedLevel->find("gates/gate-low");
    gm()->getPlayer()->spawnMultiplierPlayer(20, gate);
    gate->setActive(false);
  }
  double asleep() const {
    int bodies = 0, sleeping = 0;
    for (const auto& m : state().miniPlayer_list())
      for (auto* rb : m->object().getComponentsInChildren<eng::Rigidbody>()) {
        ++bodies;
        sleeping += rb->isSleeping() ? 1 : 0;
      }
    return bodies > 0 ? static_cast<double>(sleeping) / bodies : 0.0;
  }
};

// Steps both rooms `frames` times, in turn; the CPU seconds of each.
std::pair<double, double> sideBySide(Room& with, Room& without, int frames) {
  double a = 0.0, b = 0.0;
  for (int i = 0; i < frames; ++i) {
    double t = cpuSeconds();
    with.step();
    a += cpuSeconds() - t;
    t = cpuSeconds();
    without.step();
    b += cpuSeconds() - t;
  }
  return {a, b};
}

void measure(benchmark::State& state, bool multiplier, const std::string& name) {
  for (auto _ : state) {
    Room with(multiplier), without(multiplier);
    if (multiplier)
      with.releaseGate();
    else
      with.releaseBossCopies();
    const auto flying = sideBySide(with, without, kFlyingFrames);
    with.step(kSettleFrames);
    without.step(kSettleFrames);
    const auto resting = sideBySide(with, without, kRestingFrames);
    state.counters[name + "_alive"] = with.state().miniPlayersAlive();
    state.counters[name + "_flying"] = flying.first / flying.second;
    state.counters[name + "_resting"] = resting.first / resting.second;
    state.counters[name + "_asleep"] = with.asleep();
    state.counters["none_ms"] = 1e3 * resting.second / kRestingFrames;
    state.counters["with_ms"] = 1e3 * flying.first / kFlyingFrames;
  }
}

void BM_BossRoom44MiniPlayers(benchmark::State& state) {
  measure(state, false, "boss44");
}
void BM_MultiplierGate20(benchmark::State& state) {
  measure(state, true, "gate20");
}
BENCHMARK(BM_BossRoom44MiniPlayers)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MultiplierGate20)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
