// The frame loop's own cost: ticking a scene of objects with components.
#include <benchmark/benchmark.h>

#include "engine/core/world.h"

namespace {

// Changes a transform on every tick, so the step being timed has real work to do.
class Spinner : public eng::Component {
  ENG_COMPONENT(Spinner)
 public:
  void update() override { transform().rotate({0.0f, 90.0f * time().deltaTime, 0.0f}); }
};

// The scene is built before the timed loop. Each spinner also has a child, so an argument of 100
// makes 200 objects, but only the spinners count as items.
void BM_FrameWithObjects(benchmark::State& state) {
  eng::World world;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    eng::Object* o = world.createObject("o");
    o->addComponent<Spinner>();
    world.createObject("child", o);
  }
  for (auto _ : state) world.step(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FrameWithObjects)->Arg(100)->Arg(1000);

void BM_DeepWorldPosition(benchmark::State& state) {
  eng::World world;
  eng::Object* o = world.createObject("root");
  // Leaves o at the end of a chain eight levels below the root.
  for (int i = 0; i < 8; ++i) o = world.createObject("c", o);
  for (auto _ : state) benchmark::DoNotOptimize(o->transform().position());
}
BENCHMARK(BM_DeepWorldPosition);

}  // namespace
