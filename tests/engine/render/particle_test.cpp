/*
 * Checks particle systems, trails, lines and render tweens by stepping a real World in frames of
 * 1/60 s and reading component state back, without drawing anything. The particle tests start from
 * makeSystem, which hands over an active system with a fixed seed and no continuous emission, so a
 * test's own emit, burst or rate settings decide how many particles exist. Time passes through
 * World::step and run, or directly through simulate. Expected values are worked out from frame
 * counts, so a changed frame length shifts most of the limits.
 */
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_tweens.h"
#include "engine/render/renderer.h"

namespace eng {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The object stays inactive while the component is added and configured, so playOnAwake and the
// seed are already set when activation happens. Setting playOnAwake after the last line would come
// too late for PlayOnAwakeAndDeactivation, which expects a playing system straight away. The zero
// rate keeps stray particles out of the exact counts.
ParticleSystem* makeSystem(World& w, bool playOnAwake = false) {
  Object* o = w.createObject("fx");
  o->setActive(false);
  auto* ps = o->addComponent<ParticleSystem>();
  ps->playOnAwake = playOnAwake;
  ps->randomSeed = 1234;
  ps->rateOverTime = 0;
  o->setActive(true);
  return ps;
}

TEST(ParticleSystem, BurstSpawnsExactlyAndRespectsTheCap) {
  World w;
  auto* ps = makeSystem(w);
  EXPECT_FALSE(ps->isPlaying());
  ps->emit(25);  // works without playing
  EXPECT_EQ(ps->particleCount(), 25);
  ps->maxParticles = 30;
  // With 25 alive and a cap of 30, this request for 25 more adds just 5.
  ps->emit(25);
  EXPECT_EQ(ps->particleCount(), 30);
  ps->clear();
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST(ParticleSystem, ParticlesDieAfterTheirLifetime) {
  World w;
  auto* ps = makeSystem(w);
  ps->startLifetime = {0.5f, 1.0f};
  ps->emit(40);
  // Both starting values lie outside the 0.5 to 1.0 range on the far side, so the first particle
  // replaces them.
  float shortest = 10, longest = 0;
  for (const Particle& p : ps->particles()) {
    shortest = std::min(shortest, p.lifetime);
    longest = std::max(longest, p.lifetime);
  }
  EXPECT_GE(shortest, 0.5f);
  EXPECT_LE(longest, 1.0f);
  EXPECT_LT(shortest, longest);  // drawn from the range, not a constant
  w.run(27, kFrame);             // 0.45 s: nobody is old enough yet
  EXPECT_EQ(ps->particleCount(), 40);
  w.run(20, kFrame);  // 0.78 s: some have died
  EXPECT_GT(ps->particleCount(), 0);
  EXPECT_LT(ps->particleCount(), 40);
  w.run(20, kFrame);  // past 1 s: all gone
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST(ParticleSystem, OneShotPlaysItsDurationThenStopsWhenEmpty) {
  World w;
  auto* ps = makeSystem(w);
  ps->looping = false;
  ps->duration = 0.5f;
  ps->rateOverTime = 100;
  ps->startLifetime = 0.25f;
  ps->bursts = {{0.0f, 10}};
  ps->play();
  w.step(kFrame);
  EXPECT_GE(ps->particleCount(), 10);  // the burst at time 0
  // One step plus 29 makes 30 frames, the whole 0.5 s duration. Particles born near the end live
  // another 0.25 s, so emission is over while the system still counts as playing. The 20 frames
  // after that (0.33 s) outlast them.
  w.run(29, kFrame);                   // 0.5 s in total
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->isPlaying());  // its last particles still live
  w.run(20, kFrame);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
}

TEST(ParticleSystem, RateOverTimeAndStop) {
  World w;
  auto* ps = makeSystem(w);
  ps->rateOverTime = 60;
  // A lifetime far longer than the test keeps deaths out of the count: 60 per second for 60 frames
  // gives 60, give or take one for rounding at the frame edges.
  ps->startLifetime = 100;
  ps->play();
  w.run(60, kFrame);
  EXPECT_NEAR(ps->particleCount(), 60, 1);
  ps->stop();
  EXPECT_FALSE(ps->isPlaying());
  w.run(30, kFrame);
  EXPECT_NEAR(ps->particleCount(), 60, 1);  // stop ends emission, not the particles
  ps->stop(true);
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST(ParticleSystem, PlayOnAwakeAndDeactivation) {
  World w;
  auto* ps = makeSystem(w, true);
  EXPECT_TRUE(ps->isPlaying());
  ps->emit(5);
  // Deactivating the object both stops the system and drops its live particles, unlike a plain
  // stop().
  ps->object().setActive(false);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST(ParticleSystem, SameSeedSameParticlesAndGravityPullsDown) {
  World w;
  auto* a = makeSystem(w);
  auto* b = makeSystem(w);
  for (auto* ps : {a, b}) {
    ps->shape.type = EmitShape::Sphere;
    ps->startSpeed = {1, 3};
    ps->gravityModifier = 1.0f;
    ps->emit(10);
  }
  w.run(30, kFrame);
  ASSERT_EQ(a->particleCount(), b->particleCount());
  for (int i = 0; i < a->particleCount(); ++i) {
    // Compared exactly, not within a tolerance: equal seeds and equal steps must give identical
    // results, so the two systems may not share one random stream.
    EXPECT_EQ(a->particles()[i].position, b->particles()[i].position);
    // The fastest upward start is 3. After 30 frames (0.5 s) gravity has taken off about 4.9,
    // while the bound asks for 0.4 s worth, 3 - 3.92 = -0.92, which leaves room for how the steps
    // are integrated.
    EXPECT_LT(a->particles()[i].velocity.y, 3.0f - 9.81f * 0.4f);
  }
}

TEST(ParticleSystem, WorldSpaceParticlesStayBehindAMovingEmitter) {
  World w;
  auto* local = makeSystem(w);
  auto* global = makeSystem(w);
  global->simulationSpace = SimulationSpace::World;
  for (auto* ps : {local, global}) {
    ps->startSpeed = 0.0f;
    ps->shape.type = EmitShape::Point;
    ps->emit(1);
    // The emitter moves after the particle is born and no frame runs in between, so the difference
    // comes purely from how worldPosition treats the two spaces: the local particle is carried to
    // x = 10, the world one stays at 0.
    ps->transform().setPosition({10, 0, 0});
  }
  EXPECT_NEAR(local->worldPosition(local->particles()[0]).x, 10.0f, 1e-5f);
  EXPECT_NEAR(global->worldPosition(global->particles()[0]).x, 0.0f, 1e-5f);
}

TEST(ParticleSystem, MeshShapeEmitsFromTheMeshVertices) {
  World w;
  auto* ps = makeSystem(w);
  // A box of size 2 has its corners at plus or minus 1 on each axis. A point picked inside a face
  // or along an edge would fail one of the checks for some particles.
  auto box = std::make_shared<Mesh>(makeBox({2, 2, 2}));
  ps->shape.type = EmitShape::Mesh;
  ps->shape.mesh = box;
  ps->startSpeed = 0.0f;
  ps->emit(20);
  for (const Particle& p : ps->particles()) {
    EXPECT_NEAR(std::abs(p.position.x), 1.0f, 1e-5f);
    EXPECT_NEAR(std::abs(p.position.y), 1.0f, 1e-5f);
  }
}

TEST(ParticleSystem, ColourAndSizeBlendOverLifetimeAndQuadsFaceTheCamera) {
  World w;
  auto* ps = makeSystem(w);
  ps->startLifetime = 1.0f;
  ps->startSpeed = 0.0f;
  ps->startSize = 2.0f;
  ps->sizeEnd = 0.0f;
  ps->colorEnd = Color(1, 1, 1, 0);
  ps->emit(1);
  // Half of the 1 s lifetime: size runs from 2 to 0 and gives 1, alpha ends at 0 and gives 0.5.
  ps->simulate(0.5f);
  const Particle& p = ps->particles()[0];
  EXPECT_NEAR(ps->currentSize(p), 1.0f, 1e-5f);
  EXPECT_NEAR(ps->currentColor(p).a, 0.5f, 1e-5f);
  // The two vectors are the camera's right and up axes. Neither has a z part, so the six vertices
  // (two triangles) must keep the particle's z, and the first edge runs along x by the current
  // size of 1.
  const auto quads = buildParticleQuads(*ps, {1, 0, 0}, {0, 1, 0});
  ASSERT_EQ(quads.size(), 6u);
  for (const ColoredVertex& v : quads) EXPECT_NEAR(v.position.z, p.position.z, 1e-5f);
  EXPECT_NEAR(quads[1].position.x - quads[0].position.x, 1.0f, 1e-5f);
}

TEST(TrailRenderer, RecordsWhileEmittingAndForgetsOldPoints) {
  World w;
  Object* o = w.createObject("hand");
  auto* trail = o->addComponent<TrailRenderer>();
  trail->time = 0.5f;
  for (int i = 0; i < 10; ++i) {
    o->transform().setPosition({0.1f * static_cast<float>(i), 0, 0});
    w.step(kFrame);
  }
  EXPECT_EQ(trail->points().size(), 10u);
  // Emission has to stop first, or new points would replace the expired ones. 25 frames later the
  // newest point is about 0.42 s old and survives; after 20 more it is 0.75 s old, past the 0.5 s
  // limit.
  trail->emitting = false;
  w.run(25, kFrame);  // the oldest points are now over 0.5 s old
  EXPECT_LT(trail->points().size(), 10u);
  w.run(20, kFrame);
  EXPECT_TRUE(trail->points().empty());
  trail->emitting = true;
  w.step(kFrame);
  trail->clear();
  EXPECT_TRUE(trail->points().empty());
}

TEST(LineRenderer, LocalPointsFollowTheObjectAndRibbonsHaveWidth) {
  World w;
  auto* line = w.createObject("aim")->addComponent<LineRenderer>();
  line->setPositionCount(2);
  line->setPosition(1, {0, 2, 0});
  line->setPosition(7, {9, 9, 9});  // ignored
  line->useWorldSpace = false;
  line->transform().setPosition({5, 0, 0});
  const auto pts = line->worldPositions();
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_EQ(pts[1], Vec3(5, 2, 0));
  // The last argument is the viewer's position, which decides the direction the ribbon widens in.
  // Two points form one segment, hence six vertices.
  const auto ribbon = buildRibbon(pts, 0.5f, 0.5f, Color(1), Color(1), {5, 1, -10});
  ASSERT_EQ(ribbon.size(), 6u);
  // Seen from -z, a vertical line widens along x by its width.
  EXPECT_NEAR(std::abs(ribbon[1].position.x - ribbon[0].position.x), 0.5f, 1e-4f);
}

TEST(RenderTweens, MaterialColourAndFieldOfView) {
  World w;
  auto* tweens = w.emplace<TweenSystem>();
  auto mat = std::make_shared<Material>("skin", "lit");
  auto* cam = w.createObject("cam")->addComponent<Camera>();
  tweenColor(*tweens, mat, {1, 0, 0, 1}, 0.5f).setEase(Ease::Linear);
  tweenFloat(*tweens, mat, "_Outline", 1.5f, 0.5f).setEase(Ease::Linear);
  tweenFieldOfView(*tweens, *cam, 45.0f, 0.5f).setEase(Ease::Linear);
  // 15 frames are half of the 0.5 s tweens: the field of view lies midway between 60 and 45, and
  // the outline midway between 0 and 1.5. The tolerances are a little wider than one frame's
  // progress.
  w.run(15, kFrame);
  EXPECT_NEAR(mat->color().g, 0.5f, 0.05f);
  EXPECT_NEAR(mat->getFloat("_Outline"), 0.75f, 0.08f);
  EXPECT_NEAR(cam->fieldOfView, 52.5f, 0.8f);
  w.run(20, kFrame);
  EXPECT_EQ(mat->color(), Color(1, 0, 0, 1));
  EXPECT_FLOAT_EQ(cam->fieldOfView, 45.0f);

  // A destroyed camera's tween dies with it; a freed material is simply left alone.
  auto h = tweenFieldOfView(*tweens, *cam, 90.0f, 1.0f);
  auto gone = std::make_shared<Material>("tmp");
  auto h2 = tweenAlpha(*tweens, gone, 0.0f, 1.0f);
  gone.reset();
  w.destroy(&cam->object());
  // Five frames cover under a tenth of these 1 s tweens, so an inactive handle means the tween was
  // dropped, not that it finished.
  w.run(5, kFrame);
  EXPECT_FALSE(h.active());
  EXPECT_TRUE(h2.active());
}

}  // namespace
}  // namespace eng
