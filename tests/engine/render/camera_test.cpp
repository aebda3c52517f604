/*
 * Checks camera projection, culling, draw order and overlay handling without a GPU, using a
 * renderer that records what it was asked to draw. The fixture builds a portrait screen with one
 * main camera, and each camera test adjusts it from there. Projection tests call the conversion
 * methods directly, while drawing tests must step the world first, because the passes they inspect
 * come from the last frame's record. The overlay test builds its own world and needs no camera.
 */
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"

namespace eng {
namespace {

// Compares each component separately, so a vector may be off by up to tol on all three axes at
// once and still pass.
void expectNear(Vec3 a, Vec3 b, float tol, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

class CameraTest : public ::testing::Test {
 protected:
  // The renderer is handed over to addRenderer and only a plain pointer is kept. The 540 x 960
  // size gives an aspect of 0.5625, on which the pixel values in the tests below depend.
  CameraTest() {
    renderer = addRenderer(world, std::make_unique<HeadlessRenderer>());
    renderer->setDrawableSize(540, 960);
    camObj = world.createObject("Main Camera");
    camObj->setTag("MainCamera");
    cam = camObj->addComponent<Camera>();
  }
  // GoogleTest builds a new fixture for each test, so camera settings and objects never carry
  // over. The pointers below own nothing and are of no use once this world is gone.
  World world;
  HeadlessRenderer* renderer = nullptr;
  Object* camObj = nullptr;
  Camera* cam = nullptr;
};

TEST_F(CameraTest, ScreenAxesFollowThePointerConvention) {
  camObj->transform().setPosition({0, 0, -10});
  EXPECT_EQ(Camera::main(world), cam);
  EXPECT_FLOAT_EQ(cam->aspect(), 540.0f / 960.0f);
  const Vec3 centre = cam->worldToScreenPoint({0, 0, 0});
  // The centre is half of 540 x 960, and z holds the depth along the view: from -10 to 0 is 10.
  expectNear(centre, {270, 480, 10}, 1e-3f, "centre");
  // Up in the world is up on the screen, which is a smaller y (origin top-left).
  EXPECT_LT(cam->worldToScreenPoint({0, 1, 0}).y, 480.0f);
  EXPECT_GT(cam->worldToScreenPoint({1, 0, 0}).x, 270.0f);
  // The top edge of the view at depth 10 is tan(30 deg) * 10 above the axis.
  const float top = std::tan(glm::radians(30.0f)) * 10.0f;
  // At this depth the half height is about 5.77 units for 480 pixels, some 83 pixels per unit, so
  // a point at that height lands on row 0.
  EXPECT_NEAR(cam->worldToScreenPoint({0, top, 0}).y, 0.0f, 1e-2f);
  // The top-left corner of the screen at depth 1 lies up and to the left.
  const Vec3 tl = cam->screenToWorldPoint({0, 0, 1});
  EXPECT_LT(tl.x, 0.0f);
  EXPECT_GT(tl.y, 0.0f);
  // The camera stands at z = -10 and looks along +z, so depth 1 means z = -9.
  EXPECT_NEAR(tl.z, -9.0f, 1e-4f);
}

TEST_F(CameraTest, WorldScreenWorldRoundTrips) {
  struct Case {
    const char* name;
    Vec3 position;
    Vec3 euler;
    float fov;
    Vec4 rect;
    bool ortho;
  };
  // The half viewport starts at (0.5, 0.25) and spans half the screen each way: 270 x 480 pixels
  // of the 540 x 960. It fails if either conversion forgets the offset or the scale.
  const Case cases[] = {
      {"straight", {0, 2, -12}, {0, 0, 0}, 60, {0, 0, 1, 1}, false},
      {"tilted and rolled", {3, 5, -8}, {20, -15, 10}, 45, {0, 0, 1, 1}, false},
      {"looking back", {0, 0, 10}, {0, 180, 0}, 75, {0, 0, 1, 1}, false},
      {"half viewport", {1, 1, -6}, {5, 5, 0}, 60, {0.5f, 0.25f, 0.5f, 0.5f}, false},
      {"orthographic", {0, 0, -5}, {0, 30, 0}, 60, {0, 0, 1, 1}, true},
  };
  const Vec3 points[] = {{0, 0, 0}, {1.5f, -2, 3}, {-4, 6, 1}, {0.2f, 0.1f, -1}};
  for (const Case& c : cases) {
    camObj->transform().setPosition(c.position);
    camObj->transform().setRotation(eulerDegrees(c.euler));
    // One camera serves all the cases, so every setting is written each time; otherwise the half
    // viewport would leak into the orthographic case.
    cam->fieldOfView = c.fov;
    cam->rect = c.rect;
    cam->orthographic = c.ortho;
    for (const Vec3& p : points) {
      const Vec3 s = cam->worldToScreenPoint(p);
      if (s.z <= cam->nearClipPlane) continue;  // behind the camera
      // The depth kept in s.z is what makes the projection reversible; x and y alone fix a ray,
      // not a point.
      expectNear(cam->screenToWorldPoint(s), p, 1e-3f, c.name);
      // The ray through the pixel passes through the point at its distance.
      const CameraRay ray = cam->screenPointToRay(Vec2(s));
      EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
      // This dot product is a distance only because the direction has unit length, as checked just
      // above. It finds the spot on the ray's line nearest to p, which equals p only if the line
      // really passes through it.
      const float along = glm::dot(p - ray.origin, ray.direction);
      expectNear(ray.point(along), p, 2e-3f, std::string(c.name) + " ray");
    }
  }
}

TEST_F(CameraTest, SizeComesFromTheRendererOrTheTargetTexture) {
  EXPECT_FLOAT_EQ(cam->pixelWidth(), 540.0f);
  // No step follows the resize, so the camera has to report the new size at once.
  renderer->setDrawableSize(1080, 2160);
  EXPECT_FLOAT_EQ(cam->pixelHeight(), 2160.0f);
  EXPECT_EQ(screenSize(world), Vec2(1080, 2160));
  auto target = std::make_shared<Texture>();
  target->width = 256;
  target->height = 128;
  target->renderTarget = true;
  cam->targetTexture = target;
  // 256 / 128 is 2, whereas the 1080 x 2160 screen would give 0.5: the target texture takes
  // precedence over the renderer's size.
  EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
  World bare;  // no renderer: a portrait default
  EXPECT_EQ(screenSize(bare), Vec2(1080, 1920));
}

TEST_F(CameraTest, CullingFollowsLayersEnabledFlagsAndTheView) {
  camObj->transform().setPosition({0, 0, -10});
  world.setLayerName(8, "Weapon");
  auto box = std::make_shared<Mesh>(makeBox());
  auto make = [&](const char* name, int layer, Vec3 pos) {
    Object* o = world.createObject(name);
    o->setLayer(layer);
    o->transform().setPosition(pos);
    auto* mr = o->addComponent<MeshRenderer>();
    mr->mesh = box;
    return mr;
  };
  auto* room = make("room", 0, {0, 0, 0});
  auto* weapon = make("weapon", 8, {1, 0, 0});
  // Its layer passes the same masks as the room's, so its position behind the camera at z = -10 is
  // what must keep it out.
  auto* behind = make("behind", 0, {0, 0, -20});
  auto* off = make("disabled", 0, {0, 1, 0});
  // Disabling the component and, below, deactivating its whole object are separate switches, and
  // either one must stop the drawing.
  off->setEnabled(false);
  auto* hidden = make("inactive", 0, {0, -1, 0});
  hidden->object().setActive(false);
  // The line stays on its default layer, and the table expects it to be drawn in the same rows as
  // the room.
  auto* line = world.createObject("line")->addComponent<LineRenderer>();
  line->setPositions({{-1, 0, 0}, {1, 0, 0}});

  struct Case {
    uint32_t mask;
    bool room, weapon, line;
  };
  // Bit n of the mask stands for layer n: 1u << 8 is 0x100 and admits just the weapon, and its
  // complement admits everything else.
  const Case cases[] = {
      {0xFFFFFFFFu, true, true, true},
      {1u << 8, false, true, false},
      {~(1u << 8), true, false, true},
      {0u, false, false, false},
  };
  for (const Case& c : cases) {
    cam->cullingMask = c.mask;
    world.step(1.0f / 60.0f);
    const FrameRecord& f = renderer->lastFrame();
    // An empty mask still produces a pass, merely one with nothing drawn. The fatal check also
    // guards the access to the first pass below.
    ASSERT_EQ(f.passes.size(), 1u);
    const auto& p = f.passes[0];
    EXPECT_EQ(p.drew(room), c.room) << std::hex << c.mask;
    EXPECT_EQ(p.drew(weapon), c.weapon) << std::hex << c.mask;
    EXPECT_EQ(p.drew(line), c.line) << std::hex << c.mask;
    EXPECT_FALSE(p.drew(behind));
    EXPECT_FALSE(p.drew(off));
    EXPECT_FALSE(p.drew(hidden));
    EXPECT_EQ(cam->seesLayer(8), c.weapon);
  }
}

TEST_F(CameraTest, CamerasDrawTexturesFirstThenByDepthAndItemsInQueueOrder) {
  camObj->transform().setPosition({0, 0, -10});
  // By depth alone the order would be overlay (-1), main (5), xray (10). The xray camera draws
  // into a texture and must still come first, so that later passes can show its result.
  cam->depth = 5;
  auto* overlayCam = world.createObject("overlay")->addComponent<Camera>();
  overlayCam->transform().setPosition({0, 0, -10});
  overlayCam->depth = -1;
  auto* xrayCam = world.createObject("xray")->addComponent<Camera>();
  xrayCam->depth = 10;
  xrayCam->transform().setPosition({0, 0, -10});
  xrayCam->targetTexture = std::make_shared<Texture>();
  xrayCam->targetTexture->renderTarget = true;
  xrayCam->targetTexture->width = xrayCam->targetTexture->height = 64;
  auto* disabled = world.createObject("off")->addComponent<Camera>();
  // Four cameras exist but three passes are expected, as a disabled one contributes none.
  disabled->setEnabled(false);

  auto box = std::make_shared<Mesh>(makeBox());
  auto opaque = std::make_shared<Material>("o", "lit");
  auto glass = std::make_shared<Material>("g", "transparent");
  auto add = [&](Vec3 pos, std::shared_ptr<Material> m) {
    auto* mr = world.createObject("m")->addComponent<MeshRenderer>();
    mr->transform().setPosition(pos);
    mr->mesh = box;
    mr->setSharedMaterial(std::move(m));
    return mr;
  };
  // Distances from the camera are 18, 10, 19 and 11 in order of creation, so neither creation
  // order nor a single sort by distance gives the expected sequence. Transparent items go far to
  // near because each blends over what is already behind it.
  auto* farGlass = add({0, 0, 8}, glass);
  auto* nearOpaque = add({0, 0, 0}, opaque);
  auto* farOpaque = add({0, 0, 9}, opaque);
  auto* nearGlass = add({0, 0, 1}, glass);

  world.step(1.0f / 60.0f);
  const FrameRecord& f = renderer->lastFrame();
  ASSERT_EQ(f.passes.size(), 3u);
  EXPECT_EQ(f.passes[0].camera.get(), xrayCam);
  EXPECT_TRUE(f.passes[0].toTexture);
  EXPECT_EQ(f.passes[1].camera.get(), overlayCam);
  EXPECT_EQ(f.passes[2].camera.get(), cam);
  const auto& drawn = f.passes[2].drawn;
  ASSERT_EQ(drawn.size(), 4u);
  // Opaque near to far, then transparent far to near.
  EXPECT_EQ(drawn[0].get(), nearOpaque);
  EXPECT_EQ(drawn[1].get(), farOpaque);
  EXPECT_EQ(drawn[2].get(), farGlass);
  EXPECT_EQ(drawn[3].get(), nearGlass);
  // The headless renderer has to report failure here instead of claiming that a picture was
  // written.
  EXPECT_FALSE(renderer->screenshot("/tmp/never-written.png"));
}

TEST(Overlay, KeptUntilReplacedAndCountedInTheRecord) {
  World world;
  auto* r = addRenderer(world, std::make_unique<HeadlessRenderer>());
  DrawList2D list;
  // Default quads are enough, since the record is only asked for their number.
  list.quads.resize(3);
  r->submitOverlay(list);
  world.step(0.016f);
  EXPECT_EQ(r->lastFrame().overlayQuads, 3u);
  world.step(0.016f);
  // Nothing was submitted between the two steps; the list stays until another replaces it, so
  // clearing the overlay takes an explicit empty list.
  EXPECT_EQ(r->lastFrame().overlayQuads, 3u);
  r->submitOverlay({});
  world.step(0.016f);
  EXPECT_EQ(r->lastFrame().overlayQuads, 0u);
}

}  // namespace
}  // namespace eng
