// The ragdoll stays in the play plane: rooms are 4 units deep and their hazards much
// thinner, so a body far from z = 0 would pass beside a blade it seems to cross.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "tests/game/game_fixture.h"

namespace {

constexpr float kOffPlane = 0.5f;

class PlayPlane : public GameFixture {
 protected:
  struct Tally {
    int frames = 0;
    int spineOff = 0;
    float worstSpine = 0.0f;
    int pieceFrames = 0;  // one per loose piece per frame
    int pieceOff = 0;
  };

  // Opens `level` as a normal level and starts the run.
  void openLevel(int level) {
    makeWorld();
    prefs->setInt("level", level);
    prefs->setInt("lastBonusPlayed", level);  // rooms 6 and 11 as normal levels
    openGame(5);
    gm()->startGame();
    step(30);
  }

  // `flings` random flings spread over rooms 4 to 11, each from where the body lies
  // after the one before, as a player keeps flinging; `seconds` of play after each.
  Tally flingAround(int flings, unsigned seed, float seconds) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f), length(1.5f, 6.0f);
    Tally t;
    const int perRoom = std::max(1, flings / 8);
    for (int i = 0; i < flings; ++i) {
      if (i % perRoom == 0) openLevel(4 + (i / perRoom) % 8);
      const float a = angle(rng), len = length(rng);
      fling(len * eng::Vec2(std::cos(a), std::sin(a)));
      for (int frame = 0; frame < static_cast<int>(seconds * 60.0f); ++frame) {
        step();
        const float z = std::abs(player()->spine->transform().position().z);
        t.worstSpine = std::max(t.worstSpine, z);
        ++t.frames;
        if (z > kOffPlane) ++t.spineOff;
        for (eng::Object* o : world->allObjects()) {
          if (o->name() != "BreakedBone" || o->parent() != nullptr) continue;
          ++t.pieceFrames;
          if (std::abs(o->transform().position().z) > kOffPlane) ++t.pieceOff;
        }
      }
    }
    return t;
  }
};

TEST_F(PlayPlane, FlungRagdollKeepsItsSpineNearTheMiddleOfTheRoom) {
  // BONECRUX_PLANE_FLINGS=80 gives the longer measurement.
  const char* env = std::getenv("BONECRUX_PLANE_FLINGS");
  const int flings = env ? std::max(1, std::atoi(env)) : 32;
  const Tally t = flingAround(flings, 7u, 3.0f);
  const float share = static_cast<float>(t.spineOff) / static_cast<float>(t.frames);
  const float pieces = static_cast<float>(t.pieceOff) / static_cast<float>(t.pieceFrames);
  std::printf(
      "%d flings: spine off the plane in %.1f %% of %d frames (worst |z| %.2f), loose pieces "
      "in %.1f %% of %d\n",
      flings, 100.0f * share, t.frames, t.worstSpine, 100.0f * pieces, t.pieceFrames);
  EXPECT_LT(share, 0.02f);
  ASSERT_GT(t.pieceFrames, 0) << "no bone broke: the flings test nothing of the pieces";
  EXPECT_LT(pieces, 0.05f);
}

}  // namespace
