// Electric and fire breaks on the real characters and effects: the electrocution's
// flicker and its restore, the effects on the loose piece and on the body, and what a
// boss level or another kind leaves out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "tests/game/game_fixture.h"

namespace {

// Each test breaks bones or starts an electrocution, then reads the outcome from object names and
// from which material the skin pieces share. Tests that begin with open() compare against the
// skeleton shader it records before anything is broken.
class BreakEffects : public GameFixture {
 protected:
  // A failed ASSERT in here returns from this helper only, so the calling test carries on. The
  // last check matters to every later shader comparison: if the normal and unlit shaders had the
  // same name, those comparisons could not tell a flash from a restore.
  void open(int level = 4) {
    prefs->setInt("level", level);
    openGame(10);
    ASSERT_NE(player(), nullptr);
    gm()->startGame();
    step(2);
    skeleton = gm()->skeletonMat;
    ASSERT_TRUE(skeleton && gm()->unliteSkeletonMat && gm()->seeThroughMat);
    normalShader = skeleton->shader();
    ASSERT_NE(normalShader, gm()->unliteSkeletonMat->shader());
  }

  // Objects already marked for destruction are left out, so an effect counts as gone from the
  // moment its removal is requested.
  std::vector<eng::Object*> named(const std::string& name) const {
    std::vector<eng::Object*> out;
    for (eng::Object* o : world->allObjects())
      if (o->name() == name && !o->pendingDestroy()) out.push_back(o);
    return out;
  }
  // Every skin piece wears `m` (hidden ones too).
  bool skinIs(const std::shared_ptr<eng::Material>& m) const {
    // Compares pointers, so a copy of the material with equal values does not match. Empty slots
    // in the bone list are skipped.
    for (auto& skin : player()->bones)
      if (skin && skin->sharedMaterial() != m) return false;
    return true;
  }

  // Shared with the game manager, so reading it shows the live shader and colour, while
  // normalShader is a copy taken at open().
  std::shared_ptr<eng::Material> skeleton;
  std::string normalShader;
};

TEST_F(BreakEffects, ElectrocutionOfZeroRestylesAndRestoresAtOnce) {
  open();
  const eng::Color before = skeleton->color();
  // No frame is stepped before the checks, so with zero flashes the restore has to be finished by
  // the time startRoutine returns.
  player()->startRoutine(player()->electrocute(0));
  EXPECT_EQ(skeleton->shader(), normalShader);
  EXPECT_EQ(skeleton->color(), before);
  EXPECT_TRUE(skinIs(player()->characterMaterial));
}

TEST_F(BreakEffects, ElectrocutionFlashesTheWholeSkinHiddenPiecesTooThenRestores) {
  open();
  player()->DisableBoneRenderer("mixamorig:Head");
  eng::SkinnedMeshRenderer* head = nullptr;
  for (auto& skin : player()->bones)
    if (skin && skin->object().name() == "mixamorig:Head") head = skin.get();
  ASSERT_NE(head, nullptr);
  ASSERT_FALSE(head->object().activeSelf());

  player()->startRoutine(player()->electrocute(3));
  int seeThroughFrames = 0, flashes = 0;
  bool wasSeeThrough = false;
  // Each pass samples before it steps, so a flash that is already on when startRoutine returns is
  // counted from the first pass.
  for (int i = 0; i < 45; ++i) {
    const bool now = skinIs(gm()->seeThroughMat);
    if (now) {
      ++seeThroughFrames;
      EXPECT_EQ(skeleton->shader(), gm()->unliteSkeletonMat->shader());
    }
    // Counts only the change from normal to see-through, so a flash lasting several frames adds
    // one.
    if (now && !wasSeeThrough) ++flashes;
    wasSeeThrough = now;
    step();
  }
  EXPECT_EQ(flashes, 3);
  // At 60 frames a second 0.1 s is 6 frames, and 3 flashes make 18; the margin of 2 allows for
  // rounding at the edges.
  EXPECT_NEAR(seeThroughFrames, 18, 2) << "three flashes of 0.1 s";
  EXPECT_FALSE(head->object().activeSelf()) << "a hidden piece was shown";
  EXPECT_TRUE(skinIs(player()->characterMaterial));
  EXPECT_EQ(skeleton->shader(), normalShader);
}

// How far the skin has gone toward the see-through flash: 1 wearing the see-through
// glow in its place, the faded share of a skin that fades toward it, 0 the normal skin.
float flashStrengthOf(const eng::Material& skin, const eng::Material& normal,
                      const eng::Material& seeThrough) {
  if (&skin == &seeThrough) return 1.0f;
  if (&skin == &normal) return 0.0f;
  EXPECT_EQ(skin.shader(), "transparent") << skin.name;
  // Measured against the normal skin's own alpha: a normal alpha of 1 faded to 0.5 gives a
  // strength of 0.5.
  return 1.0f - skin.color().a / normal.color().a;
}

TEST_F(BreakEffects, WithReducedFlashingTheFlickerIsAtMostThreeASecondAndHalfAsStrong) {
  struct Case {
    bool reduce;
    size_t flashes;
    // At 60 frames a second, 20 frames apart is at most three starts a second, and 12 is at most
    // five.
    int leastApart;  // frames between flash starts
    float strength;
  };
  for (const Case c : {Case{false, 3, 12, 1.0f}, Case{true, 3, 20, 0.5f}}) {
    SCOPED_TRACE(c.reduce);
    makeWorld();
    open();
    // The setting belongs to the world, so it has to follow makeWorld(), and it is in place before
    // the electrocution starts.
    game::Settings::of(*world)->override(game::Setting::ReduceFlashing, c.reduce ? 1.0f : 0.0f);
    player()->startRoutine(player()->electrocute(3));
    std::vector<int> starts;
    float strongest = 0.0f;
    bool was = false;
    for (int i = 0; i < 90; ++i) {
      // One piece stands for the whole skin while the flicker runs; the check after the loop
      // covers every piece.
      const auto& skin = player()->bones[0]->sharedMaterial();
      ASSERT_TRUE(skin);
      const float strength =
          flashStrengthOf(*skin, *player()->characterMaterial, *gm()->seeThroughMat);
      strongest = std::max(strongest, strength);
      const bool now = strength > 0.0f;
      if (now && !was) starts.push_back(i);
      was = now;
      step();
    }
    ASSERT_EQ(starts.size(), c.flashes);
    for (size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i] - starts[i - 1], c.leastApart);
    EXPECT_NEAR(strongest, c.strength, 1e-4f);
    EXPECT_TRUE(skinIs(player()->characterMaterial)) << "the skin came back";
  }
}

TEST_F(BreakEffects, AnElectricBreakSparksThePieceAndTheBody) {
  open();
  player()->DisableBonesByLength(1, "electric");
  step();
  const auto pieces = named("BreakedBone");
  ASSERT_EQ(pieces.size(), 1u);
  const auto electric = named("ElectricParticle");
  ASSERT_EQ(electric.size(), 1u);
  EXPECT_EQ(electric[0]->parent(), pieces[0]);
  EXPECT_EQ(electric[0]->transform().localPosition(), eng::Vec3(0.0f));
  const auto sparks = named("BodySpark");
  ASSERT_EQ(sparks.size(), 1u);
  // The sparks hang beside the body part, under the same parent, and not on the loose piece as the
  // electric particle does.
  EXPECT_EQ(sparks[0]->parent(), player()->_bodyParts[5].bodyPartRefT->parent());
  EXPECT_EQ(skeleton->shader(), gm()->unliteSkeletonMat->shader()) << "no electrocution";
  // The break's shot slows the clock; the effects keep game time.
  step(600);
  EXPECT_TRUE(named("ElectricParticle").empty());
  EXPECT_TRUE(named("BodySpark").empty());
  EXPECT_EQ(skeleton->shader(), normalShader);
}

TEST_F(BreakEffects, AFireBreakBurnsFromThePiecesOwnMeshAndOnTheBody) {
  open();
  player()->DisableBonesByLength(1, "fire");
  step();
  const auto pieces = named("BreakedBone");
  ASSERT_EQ(pieces.size(), 1u);
  const auto fires = named("FireParticle");
  ASSERT_EQ(fires.size(), 1u);
  EXPECT_EQ(fires[0]->parent(), pieces[0]);
  const auto& mesh = pieces[0]->getComponent<eng::MeshRenderer>()->mesh;
  ASSERT_TRUE(mesh);
  // Without this, a fire with no child emitters would pass the loop below unchecked.
  ASSERT_FALSE(fires[0]->children().empty());
  for (eng::Object* child : fires[0]->children()) {
    auto* ps = child->getComponent<eng::ParticleSystem>();
    ASSERT_NE(ps, nullptr) << child->name();
    EXPECT_EQ(ps->shape.mesh, mesh) << child->name();
    EXPECT_EQ(ps->shape.type, eng::EmitShape::Mesh) << child->name();
  }
  ASSERT_EQ(named("BodyFire").size(), 1u);
  EXPECT_EQ(skeleton->shader(), normalShader) << "fire does not electrocute";
  step(30);
  EXPECT_GT(fires[0]->getComponentInChildren<eng::ParticleSystem>()->particleCount(), 0);
  step(900);
  // Looked up by name again, since the pointers gathered earlier may no longer be valid after so
  // many frames.
  EXPECT_TRUE(named("FireParticle").empty());
  EXPECT_TRUE(named("BodyFire").empty());
}

TEST_F(BreakEffects, AnEmptyOrOtherKindPlaysNoneOfIt) {
  open();
  player()->DisableBonesByLength(1, "");
  player()->DisableBonesByLength(1, "default");
  step(5);
  // Both breaks still throw a loose piece, which shows that only the effects depend on the kind.
  EXPECT_EQ(named("BreakedBone").size(), 2u);
  for (const char* effect : {"ElectricParticle", "BodySpark", "FireParticle", "BodyFire"})
    EXPECT_TRUE(named(effect).empty()) << effect;
  EXPECT_EQ(skeleton->shader(), normalShader);
  EXPECT_TRUE(skinIs(player()->characterMaterial));
}

TEST_F(BreakEffects, OnABossLevelAnElectricBreakSpawnsNoPieceAndNoEffect) {
  prefs->setInt("level", 2);
  openGame();
  // Loading the boss level reloads the scene, so the game manager and its materials are read only
  // after stepUntilReloaded(). This test does not use open(), which is why it keeps its own copy
  // of the shader.
  gm()->LoadBossLevel();
  stepUntilReloaded();
  ASSERT_TRUE(state().isBossLevel);
  const std::string shader = gm()->skeletonMat->shader();
  // Calls the spawn directly, without breaking a bone through DisableBonesByLength first.
  player()->spawnDumyBone("mixamorig:Head", "electric");
  step(3);
  EXPECT_TRUE(named("BreakedBone").empty());
  EXPECT_TRUE(named("ElectricParticle").empty());
  EXPECT_TRUE(named("BodySpark").empty());
  EXPECT_EQ(gm()->skeletonMat->shader(), shader);
}

}  // namespace
