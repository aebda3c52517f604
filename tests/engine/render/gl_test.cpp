// The GL renderer on a real context: SDL's offscreen driver (or Xvfb) on Mesa.
// Every test skips when no GL 3.3 core context can be made here.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

#include "engine/core/world.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"

// Mesa keeps its allocations until it is unloaded, after the leak checker has run;
// memory errors are still caught, only the leak report is off in this executable.
extern "C" const char* __lsan_default_options() {
  return "detect_leaks=0";
}

namespace eng {
namespace {

constexpr int kW = 180, kH = 320;

struct Rgb {
  int r, g, b;
  int sum() const { return r + g + b; }
  bool operator<(const Rgb& o) const { return r != o.r ? r < o.r : (g != o.g ? g < o.g : b < o.b); }
};

Rgb at(const std::vector<uint8_t>& px, int w, int x, int y) {
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
  return {px[i], px[i + 1], px[i + 2]};
}

// An upright overlay quad from (x0, y0) to (x1, y1) in canvas pixels, the whole texture
// across it.
Quad2D rectQuad(float x0, float y0, float x1, float y1, std::shared_ptr<Texture> texture = nullptr,
                Color color = Color(1.0f)) {
  Quad2D q;
  q.p[0] = {x0, y0};
  q.p[1] = {x1, y0};
  q.p[2] = {x1, y1};
  q.p[3] = {x0, y1};
  q.uv[0] = {0, 0};
  q.uv[1] = {1, 0};
  q.uv[2] = {1, 1};
  q.uv[3] = {0, 1};
  q.texture = std::move(texture);
  q.color = color;
  return q;
}

class GlRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window_ = SDL_CreateWindow("render test", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) GTEST_SKIP() << "no GL window: " << SDL_GetError();
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) GTEST_SKIP() << "no GL 3.3 core context: " << SDL_GetError();
    SDL_GL_MakeCurrent(window_, context_);
    auto r = std::make_unique<GlRenderer>();
    ASSERT_TRUE(r->ok());
    renderer = addRenderer(world, std::move(r));
    renderer->setDrawableSize(kW, kH);
    renderer->settings.fog = false;

    Object* camObj = world.createObject("Main Camera");
    camObj->setTag("MainCamera");
    camObj->transform().setPosition({0, 0, -6});
    cam = camObj->addComponent<Camera>();
    cam->backgroundColor = {0.1f, 0.1f, 0.2f, 1};
    Object* sun = world.createObject("sun");
    sun->transform().setRotation(eulerDegrees(40, 20, 0));
    sun->addComponent<Light>();
  }
  void TearDown() override {
    // The renderer frees its GL objects, so it goes while the context is current.
    worldOwner.reset();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  MeshRenderer* addMesh(Mesh mesh, Vec3 pos, std::shared_ptr<Material> mat, Vec3 euler = {}) {
    Object* o = world.createObject("mesh");
    o->transform().setPosition(pos);
    o->transform().setRotation(eulerDegrees(euler));
    auto* mr = o->addComponent<MeshRenderer>();
    mr->mesh = std::make_shared<Mesh>(std::move(mesh));
    mr->setSharedMaterial(std::move(mat));
    return mr;
  }

  std::vector<uint8_t> frame() {
    world.step(1.0f / 60.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    auto px = renderer->readPixels();
    EXPECT_EQ(px.size(), static_cast<size_t>(kW * kH * 4));
    // RENDER_TEST_SHOTS=dir keeps each test's last picture for a look by eye.
    if (const char* dir = std::getenv("RENDER_TEST_SHOTS")) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      renderer->screenshot(std::string(dir) + "/" + info->name() + ".png");
    }
    return px;
  }

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::unique_ptr<World> worldOwner = std::make_unique<World>();
  World& world = *worldOwner;
  GlRenderer* renderer = nullptr;
  Camera* cam = nullptr;
};

TEST_F(GlRenderTest, LitBoxIsShadedFacetedAndTheRightWayUp) {
  auto orange = std::make_shared<Material>("orange", "lit");
  orange->setColor({1.0f, 0.55f, 0.2f, 1});
  addMesh(makeBox({1.6f, 1.6f, 1.6f}), {0, -0.3f, 0}, orange, {-25, 40, 0});
  auto marker = std::make_shared<Material>("marker", "unlit");
  marker->setColor({0, 1, 0, 1});
  // A green marker up and to the right: it must land in the top-right of the picture.
  addMesh(makeBox({0.4f, 0.4f, 0.4f}), {1.0f, 2.2f, 0}, marker);

  const auto px = frame();
  const Rgb bg = at(px, kW, 2, kH - 3);
  EXPECT_NEAR(bg.r, 26, 2);  // the background colour, untouched by lighting
  EXPECT_NEAR(bg.b, 51, 2);

  // The box covers the middle; its visible faces are lit differently (faceted).
  std::set<Rgb> boxColours;
  int covered = 0;
  for (int y = kH / 2 - 20; y < kH / 2 + 40; y += 2)
    for (int x = kW / 2 - 30; x < kW / 2 + 30; x += 2) {
      const Rgb c = at(px, kW, x, y);
      if (c.r > c.b + 40) {
        ++covered;
        boxColours.insert({c.r / 8, c.g / 8, c.b / 8});
      }
    }
  EXPECT_GT(covered, 300);
  EXPECT_GE(boxColours.size(), 3u);
  int brightest = 0;
  for (const Rgb& c : boxColours) brightest = std::max(brightest, c.r * 8);
  EXPECT_GT(brightest, 200);  // a lit face reads bright, not murky

  int greenTopRight = 0, greenElsewhere = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const Rgb c = at(px, kW, x, y);
      if (c.g > 200 && c.r < 60) (y < kH / 3 && x > kW / 2 ? greenTopRight : greenElsewhere)++;
    }
  EXPECT_GT(greenTopRight, 20);
  EXPECT_EQ(greenElsewhere, 0);
}

// Without multisampling the 3D picture is smoothed along its edges, and only there;
// the interface is drawn afterwards and keeps its hard edges.
TEST_F(GlRenderTest, EdgesOfThe3dPictureAreSmoothedAndTheInterfaceIsNot) {
  auto white = std::make_shared<Material>("white", "unlit");
  white->setColor({1, 1, 1, 1});
  addMesh(makeBox({1.6f, 1.6f, 0.2f}), {0, 1.2f, 0}, white, {0, 0, 30});
  DrawList2D list;
  list.size = {static_cast<float>(kW), static_cast<float>(kH)};
  Quad2D q;  // a slanted yellow panel in the bottom half
  q.p[0] = {40, 220};
  q.p[1] = {140, 200};
  q.p[2] = {150, 290};
  q.p[3] = {50, 300};
  q.color = {1, 1, 0, 1};
  list.quads.push_back(q);

  // Pixels that are neither the background nor the shape's own colour.
  auto mixed = [](const std::vector<uint8_t>& px, int y0, int y1, Rgb shape) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < kW; ++x) {
        const Rgb c = at(px, kW, x, y);
        const bool bg = std::abs(c.r - 26) + std::abs(c.g - 26) + std::abs(c.b - 51) < 12;
        const bool own =
            std::abs(c.r - shape.r) + std::abs(c.g - shape.g) + std::abs(c.b - shape.b) < 12;
        n += !bg && !own;
      }
    return n;
  };
  auto* gl = static_cast<GlRenderer*>(renderer);
  gl->postAntialias = false;
  renderer->submitOverlay(list);
  const auto hard = frame();
  gl->postAntialias = true;
  renderer->submitOverlay(list);
  const auto smooth = frame();

  const Rgb whiteRgb{255, 255, 255}, yellow{255, 255, 0};
  EXPECT_EQ(mixed(hard, 0, kH / 2, whiteRgb), 0);
  // A slanted box outline is a few hundred pixels long; most of it gets blended.
  EXPECT_GT(mixed(smooth, 0, kH / 2, whiteRgb), 100);
  EXPECT_EQ(mixed(smooth, kH / 2 + 20, kH, yellow), 0);
  EXPECT_EQ(mixed(hard, kH / 2 + 20, kH, yellow), 0);
  // Away from edges the picture is untouched: the middle of the box, the background.
  EXPECT_EQ(at(smooth, kW, kW / 2, kH / 2 - kH / 8 - 30).sum(), 765);
  const Rgb corner = at(smooth, kW, 2, 2);
  EXPECT_NEAR(corner.r, 26, 2);
  EXPECT_NEAR(corner.b, 51, 2);
}

// The rows a solid banner covers are not drawn, and the picture beside them is this
// frame's: the smoothing never reads what those rows held before.
TEST_F(GlRenderTest, RowsUnderASolidBannerAreSkippedWithoutStalePixelsBesideThem) {
  auto white = std::make_shared<Material>("white", "unlit");
  white->setColor({1, 1, 1, 1});
  // A slanted box across the banner's top edge, then gone: its edges stay behind in the
  // rows that are no longer drawn.
  MeshRenderer* box = addMesh(makeBox({1.6f, 1.6f, 0.2f}), {0, -1.9f, 0}, white, {0, 0, 30});
  frame();
  box->object().setActive(false);
  DrawList2D list;
  list.size = {static_cast<float>(kW), static_cast<float>(kH)};
  list.quads.push_back(rectQuad(0, 250, kW, kH, nullptr, {0.2f, 0.8f, 0.3f, 1}));
  renderer->submitOverlay(list);
  const auto px = frame();
  int stale = 0, wrongBand = 0;
  for (int y = 240; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const Rgb c = at(px, kW, x, y);
      if (y < 250) {
        stale += std::abs(c.r - 26) + std::abs(c.g - 26) + std::abs(c.b - 51) > 3;
      } else {
        wrongBand += std::abs(c.r - 51) + std::abs(c.g - 204) + std::abs(c.b - 77) > 3;
      }
    }
  EXPECT_EQ(stale, 0);
  EXPECT_EQ(wrongBand, 0);
}

TEST_F(GlRenderTest, RenderTextureIsReadBackAndShownInTheOverlay) {
  auto target = std::make_shared<Texture>();
  target->width = 64;
  target->height = 64;
  target->renderTarget = true;
  Object* xrayObj = world.createObject("xray camera");
  xrayObj->transform().setPosition({50, 0, -5});
  auto* xray = xrayObj->addComponent<Camera>();
  xray->targetTexture = target;
  xray->backgroundColor = {1, 0, 0, 1};
  xray->cullingMask = 1u << 9;
  auto green = std::make_shared<Material>("g", "unlit");
  green->setColor({0, 1, 0, 1});
  // Only the texture camera sees layer 9; the quad sits in the top half of its view.
  auto* quad = addMesh(makeQuad({2, 2}), {50, 1.2f, 0}, green);
  quad->object().setLayer(9);
  cam->cullingMask = ~(1u << 9);

  DrawList2D list;
  list.size = {static_cast<float>(kW), static_cast<float>(kH)};
  list.quads.push_back(rectQuad(0, 0, kW / 2.0f, kH / 2.0f, target));
  renderer->submitOverlay(list);

  const auto screen = frame();
  const auto tex = renderer->readTexture(*target);
  ASSERT_EQ(tex.size(), 64u * 64u * 4u);
  const Rgb top = at(tex, 64, 32, 12), bottom = at(tex, 64, 32, 60);
  EXPECT_GT(top.g, 200);
  EXPECT_LT(top.r, 40);
  EXPECT_GT(bottom.r, 200);
  EXPECT_LT(bottom.g, 40);
  // The overlay shows the texture the right way up: green above red, in the top-left.
  const Rgb oTop = at(screen, kW, kW / 4, kH / 2 * 12 / 64);
  const Rgb oBottom = at(screen, kW, kW / 4, kH / 2 * 60 / 64);
  EXPECT_GT(oTop.g, 200);
  EXPECT_GT(oBottom.r, 200);
  // The main camera did not draw the layer-9 quad: the rest of the screen is background.
  const Rgb rest = at(screen, kW, kW * 3 / 4, kH * 3 / 4);
  EXPECT_LT(rest.g, 60);
  EXPECT_LT(rest.r, 60);
}

// Render targets share a depth buffer, each pass clearing it; a camera that clears
// nothing still draws against the depth its own target was left with, however many
// passes into other targets came between.
TEST_F(GlRenderTest, ACameraThatClearsNothingKeepsItsTargetsDepth) {
  auto makeTarget = [] {
    auto t = std::make_shared<Texture>();
    t->width = 64;
    t->height = 64;
    t->renderTarget = true;
    return t;
  };
  auto a = makeTarget(), b = makeTarget();
  auto camera = [&](const char* name, Vec3 at, std::shared_ptr<Texture> target, int layer,
                    float order, ClearFlags clear) {
    Object* o = world.createObject(name);
    o->transform().setPosition(at);
    auto* c = o->addComponent<Camera>();
    c->targetTexture = std::move(target);
    c->backgroundColor = {0, 0, 0, 1};
    c->cullingMask = 1u << layer;
    c->depth = order;
    c->clearFlags = clear;
  };
  auto flat = [](Color c) {
    auto m = std::make_shared<Material>("flat", "unlit");
    m->setColor(c);
    return m;
  };
  camera("a first", {50, 0, -5}, a, 9, 0, ClearFlags::Color);
  camera("b", {100, 0, -5}, b, 10, 1, ClearFlags::Color);
  camera("a over", {50, 0, -5}, a, 11, 2, ClearFlags::Nothing);
  cam->cullingMask = 1u << 12;
  // Near red in the top half of a's view; far green behind all of it, drawn later; b's
  // blue is farther than both, so its depth would not hide the green.
  addMesh(makeQuad({4, 2}), {50, 1.2f, 0}, flat({1, 0, 0, 1}))->object().setLayer(9);
  addMesh(makeQuad({12, 12}), {100, 0, 8}, flat({0, 0, 1, 1}))->object().setLayer(10);
  addMesh(makeQuad({20, 20}), {50, 0, 2}, flat({0, 1, 0, 1}))->object().setLayer(11);
  for (int i = 0; i < 2; ++i) {
    frame();
    const auto tex = renderer->readTexture(*a);
    ASSERT_EQ(tex.size(), 64u * 64u * 4u);
    const Rgb top = at(tex, 64, 32, 12), bottom = at(tex, 64, 32, 60);
    EXPECT_GT(top.r, 200) << "frame " << i;
    EXPECT_LT(top.g, 40) << "frame " << i;
    EXPECT_GT(bottom.g, 200) << "frame " << i;
    EXPECT_GT(at(renderer->readTexture(*b), 64, 32, 32).b, 200);
  }
}

TEST_F(GlRenderTest, SeeThroughLinesAndParticlesAddLight) {
  const auto before = frame();
  auto glow = std::make_shared<Material>("skeleton", "xray");
  addMesh(makeSphere(1.0f, 16, 10), {0, 1.5f, 0}, glow);
  auto* line = world.createObject("aim")->addComponent<LineRenderer>();
  line->setPositions({{-2, -1, 0}, {2, -1, 0}});
  line->startWidth = line->endWidth = 0.2f;
  auto* fx = world.createObject("sparks")->addComponent<ParticleSystem>();
  fx->transform().setPosition({0, -2.5f, 0});
  fx->rateOverTime = 0;
  fx->startSpeed = 0.0f;
  fx->startSize = 0.6f;
  fx->shape.type = EmitShape::Point;
  fx->emit(5);
  // Particles drawn as small lit meshes instead of quads.
  auto* chunks = world.createObject("chunks")->addComponent<ParticleSystem>();
  chunks->transform().setPosition({-1.5f, -2.5f, 0});
  chunks->rateOverTime = 0;
  chunks->startSpeed = 0.0f;
  chunks->startSize = 0.5f;
  chunks->startColor = Color(1, 1, 0, 1);
  chunks->shape.type = EmitShape::Point;
  chunks->renderMesh = std::make_shared<Mesh>(makeBox());
  chunks->material = std::make_shared<Material>("chunk", "unlit");
  chunks->emit(1);
  const auto after = frame();
  auto brighter = [&](int x, int y) {
    return at(after, kW, x, y).sum() > at(before, kW, x, y).sum() + 60;
  };
  const Vec3 glowPx = cam->worldToScreenPoint({0, 1.5f, 0});
  const Vec3 linePx = cam->worldToScreenPoint({0, -1, 0});
  const Vec3 fxPx = cam->worldToScreenPoint({0, -2.5f, 0});
  EXPECT_TRUE(brighter(static_cast<int>(glowPx.x), static_cast<int>(glowPx.y)));
  EXPECT_TRUE(brighter(static_cast<int>(linePx.x), static_cast<int>(linePx.y)));
  EXPECT_TRUE(brighter(static_cast<int>(fxPx.x), static_cast<int>(fxPx.y)));
  const Vec3 chunkPx = cam->worldToScreenPoint({-1.5f, -2.5f, 0});
  const Rgb chunk = at(after, kW, static_cast<int>(chunkPx.x), static_cast<int>(chunkPx.y));
  EXPECT_GT(chunk.r, 200);
  EXPECT_GT(chunk.g, 200);
  EXPECT_LT(chunk.b, 80);
  EXPECT_FALSE(brighter(5, 5));
}

TEST_F(GlRenderTest, FogPullsFarSurfacesTowardsTheFogColour) {
  // A little room seen from inside: floor, back wall, and two equal crates, one near
  // and one deep in the room.
  auto wall = std::make_shared<Material>("wall", "lit");
  wall->setColor({0.55f, 0.75f, 0.95f, 1});
  auto crate = std::make_shared<Material>("crate", "lit");
  crate->setColor({0.9f, 0.3f, 0.25f, 1});
  addMesh(makePlane({12, 60}), {0, -2.5f, 24}, wall);
  addMesh(makeBox({12, 12, 0.2f}), {0, 3, 54}, wall);
  addMesh(makeBox({1, 1, 1}), {-1, -1.5f, 2}, crate);
  addMesh(makeBox({1, 1, 1}), {0.6f, -1.5f, 40}, crate);
  renderer->settings.fog = true;
  renderer->settings.fogColor = {0.9f, 0.9f, 0.9f, 1};
  renderer->settings.fogStart = 5;
  renderer->settings.fogEnd = 50;
  renderer->settings.fogDensity = 0.8f;
  const auto px = frame();
  auto crateColour = [&](Vec3 centre) {
    const Vec3 s = cam->worldToScreenPoint(centre + Vec3(0, 0, -0.5f));
    return at(px, kW, static_cast<int>(s.x), static_cast<int>(s.y));
  };
  const Rgb nearC = crateColour({-1, -1.5f, 2}), farC = crateColour({0.6f, -1.5f, 40});
  // Same surface, same light: only the fog tells them apart.
  EXPECT_GT(nearC.r - nearC.g, 100);
  EXPECT_LT(farC.r - farC.g, (nearC.r - nearC.g) / 2);
  EXPECT_GT(farC.g, nearC.g + 60);
}

TEST_F(GlRenderTest, LitColoursComeBackFromLinearLightAsTheyWereWithAndWithoutFog) {
  // No light and no ambient: a lit face shows its emission alone, taken to linear light
  // and encoded back, with and without fog.
  for (Light* l : world.activeComponents<Light>()) l->intensity = 0.0f;
  renderer->settings.ambientSky = renderer->settings.ambientGround = {0, 0, 0, 1};
  struct Case {
    Color emission;
    bool fog;
  };
  for (const Case& c : {Case{{0.2f, 0.5f, 0.8f, 1}, false}, Case{{0.2f, 0.5f, 0.8f, 1}, true},
                        Case{{0.03f, 0.97f, 0.6f, 1}, true}}) {
    SCOPED_TRACE(::testing::Message() << "fog " << c.fog << " emission " << c.emission.r);
    auto mat = std::make_shared<Material>("glow", "lit");
    mat->setColor({1, 1, 1, 1});
    mat->setColor("_EmissionColor", c.emission);
    MeshRenderer* face = addMesh(makeBox({8, 12, 0.2f}), {0, 0, 0}, mat);
    // Fog that is on but starts well behind the face.
    renderer->settings.fog = c.fog;
    renderer->settings.fogStart = 40;
    renderer->settings.fogEnd = 80;
    const Rgb got = at(frame(), kW, kW / 2, kH / 2);
    EXPECT_NEAR(got.r, c.emission.r * 255.0f, 1.5f);
    EXPECT_NEAR(got.g, c.emission.g * 255.0f, 1.5f);
    EXPECT_NEAR(got.b, c.emission.b * 255.0f, 1.5f);
    world.destroyImmediate(&face->object());
  }
}

TEST_F(GlRenderTest, OverlayQuadsTakeCoverageTheirTextureOrTheirFlatColour) {
  // A one-byte coverage texture (full, half, none), an RGBA one and a half-transparent
  // flat quad between them, drawn in one frame.
  auto coverage = std::make_shared<Texture>();
  coverage->width = 3;
  coverage->height = 1;
  coverage->coverageOnly = true;
  coverage->linearFilter = false;
  coverage->rgba = {255, 128, 0};
  auto image = std::make_shared<Texture>();
  image->width = 1;
  image->height = 1;
  image->linearFilter = false;
  image->rgba = {200, 20, 40, 255};
  DrawList2D list;
  list.size = {static_cast<float>(kW), static_cast<float>(kH)};
  auto quad = [&](float y0, float y1, std::shared_ptr<Texture> t, Color color, bool cover) {
    Quad2D q = rectQuad(0, y0, kW, y1, std::move(t), color);
    q.alphaIsCoverage = cover;
    list.quads.push_back(q);
  };
  quad(0, 100, coverage, {1.0f, 0.5f, 0.0f, 1.0f}, true);
  quad(300, 320, nullptr, {1.0f, 0.0f, 0.5f, 0.5f}, false);
  quad(100, 200, image, {1, 1, 1, 1}, false);
  // An RGBA texture read as coverage: its colour is ignored, its alpha covers.
  quad(200, 300, image, {0.0f, 1.0f, 0.0f, 1.0f}, true);
  renderer->submitOverlay(list);
  const auto px = frame();
  const Rgb bg{26, 26, 51};  // the camera's background
  const Rgb full = at(px, kW, kW / 6, 50), half = at(px, kW, kW / 2, 50);
  const Rgb none = at(px, kW, kW * 5 / 6, 50);
  EXPECT_NEAR(full.r, 255, 2);
  EXPECT_NEAR(full.g, 128, 2);
  EXPECT_NEAR(full.b, 0, 2);
  EXPECT_NEAR(half.r, (255 + bg.r) / 2, 3);
  EXPECT_NEAR(half.b, bg.b / 2, 3);
  EXPECT_NEAR(none.r, bg.r, 2);
  EXPECT_NEAR(none.b, bg.b, 2);
  const Rgb rgba = at(px, kW, kW / 2, 150), covered = at(px, kW, kW / 2, 250);
  EXPECT_NEAR(rgba.r, 200, 2);
  EXPECT_NEAR(rgba.g, 20, 2);
  EXPECT_NEAR(rgba.b, 40, 2);
  EXPECT_NEAR(covered.r, 0, 2);
  EXPECT_NEAR(covered.g, 255, 2);
  const Rgb flat = at(px, kW, kW / 2, 310);
  EXPECT_NEAR(flat.r, (255 + bg.r) / 2, 2);
  EXPECT_NEAR(flat.g, bg.g / 2, 2);
  EXPECT_NEAR(flat.b, (128 + bg.b) / 2, 2);
}

// A picture that can be made again is held by the GPU alone once uploaded, and made
// again when its GPU copy was freed for not being drawn; one that cannot keeps its pixels.
TEST_F(GlRenderTest, APictureThatCanBeRemadeIsKeptOnlyOnTheGpuAndComesBack) {
  int made = 0;
  auto remade = std::make_shared<Texture>();
  remade->width = 1;
  remade->height = 1;
  remade->linearFilter = false;
  remade->remake = [&made](Texture& t) {
    ++made;
    t.rgba = {200, 20, 40, 255};
  };
  auto held = std::make_shared<Texture>();
  held->width = 1;
  held->height = 1;
  held->linearFilter = false;
  held->rgba = {20, 200, 40, 255};
  DrawList2D list;
  list.size = {static_cast<float>(kW), static_cast<float>(kH)};
  list.quads.push_back(rectQuad(0, 0, kW, 160, remade));
  list.quads.push_back(rectQuad(0, 160, kW, kH, held));
  auto check = [&](const std::vector<uint8_t>& px) {
    const Rgb top = at(px, kW, kW / 2, 80), bottom = at(px, kW, kW / 2, 240);
    EXPECT_NEAR(top.r, 200, 2);
    EXPECT_NEAR(top.g, 20, 2);
    EXPECT_NEAR(bottom.r, 20, 2);
    EXPECT_NEAR(bottom.g, 200, 2);
  };
  renderer->submitOverlay(list);
  check(frame());
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(remade->rgba.empty());
  EXPECT_EQ(held->rgba.size(), 4u);
  // Drawn again from the GPU copy, not made again.
  check(frame());
  EXPECT_EQ(made, 1);
  // Ten seconds and more without being drawn: the GPU copies go.
  renderer->submitOverlay(DrawList2D{});
  for (int i = 0; i < 721; ++i) world.step(1.0f / 60.0f);
  renderer->submitOverlay(list);
  check(frame());
  EXPECT_EQ(made, 2);
  EXPECT_TRUE(remade->rgba.empty());
}

TEST_F(GlRenderTest, AFrameCaptureIsScaledAndLeavesOutTheOverlayPastItsMark) {
  auto marker = std::make_shared<Material>("marker", "unlit");
  marker->setColor({0, 1, 0, 1});
  addMesh(makeBox({1.0f, 1.0f, 1.0f}), {0, 0, 0}, marker);
  DrawList2D list;
  list.size = {static_cast<float>(kW), static_cast<float>(kH)};
  // A red bar at the top is in the capture; a blue one at the bottom (a recorder's own
  // control) is on screen only.
  list.quads.push_back(rectQuad(0, 0, kW, 40, nullptr, Color(1, 0, 0, 1)));
  list.quads.push_back(rectQuad(0, kH - 40, kW, kH, nullptr, Color(0, 0, 1, 1)));
  list.capturedQuads = 1;
  renderer->submitOverlay(list);
  constexpr int kCw = kW / 2, kCh = kH / 2;
  std::vector<uint8_t> copy;
  int copies = 0;
  renderer->captureNextFrame({kCw, kCh, [&](std::vector<uint8_t>&& px) {
                                copy = std::move(px);
                                ++copies;
                              }});
  const auto screen = frame();
  ASSERT_EQ(copies, 1);
  ASSERT_EQ(copy.size(), static_cast<size_t>(kCw * kCh * 4));
  EXPECT_GT(at(screen, kW, kW / 2, kH - 10).b, 200) << "the screen has the blue bar";
  EXPECT_GT(at(copy, kCw, kCw / 2, 5).r, 200) << "the capture has the red bar, top row first";
  EXPECT_LT(at(copy, kCw, kCw / 2, kCh - 5).b, 100) << "and not the blue one";
  EXPECT_GT(at(copy, kCw, kCw / 2, kCh / 2).g, 200) << "the 3D picture, scaled, in the middle";
  for (size_t i = 3; i < copy.size(); i += 4) ASSERT_EQ(copy[i], 255);
  // Once asked, once given.
  frame();
  EXPECT_EQ(copies, 1);
}

TEST_F(GlRenderTest, ScreenshotWritesAPng) {
  addMesh(makeBox(), {0, 0, 0}, std::make_shared<Material>());
  frame();
  const std::string path =
      ::testing::TempDir() + "render_shot_" + std::to_string(::getpid()) + ".png";
  ASSERT_TRUE(renderer->screenshot(path));
  std::ifstream in(path, std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
  in.seekg(0, std::ios::end);
  EXPECT_GT(in.tellg(), 200);
  std::remove(path.c_str());
  EXPECT_FALSE(renderer->screenshot("/nonexistent-dir/x.png"));
}

}  // namespace
}  // namespace eng
