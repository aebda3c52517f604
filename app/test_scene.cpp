// The engine's own scene, shown when no game scene is installed: a lit room with a
// few blocks and a ball the pointer can fling, and an interface on top. It exercises
// every backend the way the game will.
#include <memory>

#include "app/host.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace app {

namespace {

// Each call makes a separate material, so a later colour change to one block's material leaves
// those from other calls alone.
std::shared_ptr<eng::Material> flat(const char* name, eng::Color c) {
  auto m = std::make_shared<eng::Material>(name, "lit");
  m->setColor("_Color", c);
  return m;
}

// The mesh and the collider are built from the same size, so the box that is drawn is also the box
// that is hit.
eng::Object* block(eng::World& w, const char* name, eng::Vec3 pos, eng::Vec3 size,
                   std::shared_ptr<eng::Material> mat, float mass) {
  eng::Object* o = w.createObject(name);
  o->transform().setPosition(pos);
  auto* mr = o->addComponent<eng::MeshRenderer>();
  mr->mesh = std::make_shared<eng::Mesh>(eng::makeBox(size));
  mr->setSharedMaterial(std::move(mat));
  auto* col = o->addComponent<eng::BoxCollider>();
  col->size = size;
  // A mass of 0 means no Rigidbody: the room pieces stay where they are put, while the crates can
  // be knocked about.
  if (mass > 0.0f) {
    auto* rb = o->addComponent<eng::Rigidbody>();
    rb->mass = mass;
  }
  return o;
}

// Press, drag and release anywhere to fling the ball along the drag.
class Slingshot : public eng::Component {
  ENG_COMPONENT(Slingshot)
 public:
  // The ball and the camera are both required, and update does nothing without them. The aim line
  // is optional: a fling works the same without it.
  eng::Ref<eng::Rigidbody> ball;
  eng::Ref<eng::Camera> camera;
  eng::Ref<eng::LineRenderer> aim;

  // Press, hold and release are separate tests in that order, not alternatives, so a press and
  // release seen in the same frame still start and end the drag properly.
  void update() override {
    auto* input = world().get<eng::Input>();
    if (!input || !ball || !camera) return;
    // Pointer positions are placed at the ball's own distance from the camera, so a drag is
    // measured in world units where the ball is. It is worked out again each frame because the
    // ball moves.
    const float depth = camera->worldToScreenPoint(ball->transform().position()).z;
    auto worldAt = [&](eng::Vec2 p) { return camera->screenToWorldPoint({p.x, p.y, depth}); };
    // A press that begins over the interface leaves aiming_ false, so the hold and release that
    // follow it are ignored too.
    if (input->pointerPressed() && !input->pointerOverUi) {
      down_ = worldAt(input->pointerPosition());
      aiming_ = true;
    }
    if (aiming_ && input->pointerHeld() && aim) {
      aim->setEnabled(true);
      aim->setPositions({down_, worldAt(input->pointerPosition())});
    }
    if (aiming_ && input->pointerReleased()) {
      aiming_ = false;
      if (aim) aim->setEnabled(false);
      eng::Vec3 d = worldAt(input->pointerPosition()) - down_;
      // The ball's depth can change between press and release, which would leave a z part in the
      // drag; dropping it keeps the push in the plane of the room.
      d.z = 0.0f;
      const float len = glm::length(d);
      // A drag of half a unit or less counts as a tap. The test also keeps normalize away from a
      // zero-length vector.
      if (len > 0.5f) {
        // Clears the old motion first, so the direction of the fling depends on the drag alone.
        ball->setVelocity(eng::Vec3(0.0f));
        // The impulse is 6 per unit of drag, capped at 6 units: a drag of 2 gives 12 and a drag of
        // 10 gives 36. For the ball's mass of 3 those are speeds of 4 and 12.
        ball->addForce(glm::normalize(d) * 6.0f * std::min(len, 6.0f), eng::ForceMode::Impulse);
      }
    }
  }

 private:
  eng::Vec3 down_{0.0f};
  bool aiming_ = false;
};

eng::Text* label(eng::World& w, eng::Object* parent, const char* name, const char* text,
                 eng::Vec2 anchor, eng::Vec2 pos, eng::Vec2 size, float fontSize) {
  eng::RectTransform* rt = eng::createUiObject(w, name, parent);
  rt->set(anchor, anchor, {0.5f, 0.5f}, pos, size);
  auto* t = rt->object().addComponent<eng::Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->hAlign = eng::HAlign::Center;
  t->vAlign = eng::VAlign::Middle;
  t->shadow = true;
  t->raycastTarget = false;
  return t;
}

}  // namespace

// Works on world_, so the world has to exist before the call. The slingshot is made after the
// camera, ball and aim line because it refers to all three.
void Host::buildTestScene() {
  eng::World& w = *world_;
  // The fixed room pieces below are put on this layer; the crates and the ball are not.
  w.setLayerName(8, "Room");

  eng::Object* camObj = w.createObject("Main Camera");
  camObj->setTag("MainCamera");
  // Height 1.5 is midway between the floor at -6.5 and the ceiling at 9.5.
  camObj->transform().setPosition({0.0f, 1.5f, -16.0f});
  auto* cam = camObj->addComponent<eng::Camera>();
  cam->fieldOfView = 60.0f;
  cam->backgroundColor = {0.98f, 0.80f, 0.55f, 1.0f};

  eng::Object* sun = w.createObject("Sun");
  sun->transform().setRotation(eng::eulerDegrees(50.0f, -30.0f, 0.0f));
  sun->addComponent<eng::Light>();

  auto wall = flat("Wall", {0.99f, 0.72f, 0.45f, 1.0f});
  auto floor = flat("Floor", {0.45f, 0.30f, 0.55f, 1.0f});
  auto ledge = flat("Ledge", {0.30f, 0.75f, 0.80f, 1.0f});
  // These are the inner faces of the room. Each piece is 1 thick and centred half a unit outside
  // its face, so the floor is centred at -7. The extra 2 in the lengths makes the pieces overlap
  // at the corners and leaves no gaps.
  const float halfW = 4.6f, bottom = -6.5f, top = 9.5f;
  block(w, "floor", {0, bottom - 0.5f, 0}, {halfW * 2 + 2, 1, 6}, floor, 0)->setLayer(8);
  block(w, "ceiling", {0, top + 0.5f, 0}, {halfW * 2 + 2, 1, 6}, wall, 0)->setLayer(8);
  block(w, "wall-left", {-halfW - 0.5f, 1.5f, 0}, {1, top - bottom + 2, 6}, wall, 0)->setLayer(8);
  block(w, "wall-right", {halfW + 0.5f, 1.5f, 0}, {1, top - bottom + 2, 6}, wall, 0)->setLayer(8);
  // Closes the far side only; the side towards the camera has no wall.
  block(w, "back", {0, 1.5f, 2.5f}, {halfW * 2 + 2, top - bottom + 2, 1}, wall, 0)->setLayer(8);
  block(w, "ledge-1", {-2.6f, 0.5f, 0}, {3.2f, 0.4f, 3}, ledge, 0)->setLayer(8);
  block(w, "ledge-2", {2.4f, 4.5f, 0}, {3.6f, 0.4f, 3}, ledge, 0)->setLayer(8);

  const eng::Color crates[] = {{0.95f, 0.35f, 0.35f, 1},
                               {0.35f, 0.70f, 0.40f, 1},
                               {0.98f, 0.85f, 0.30f, 1},
                               {0.40f, 0.55f, 0.95f, 1}};
  // The first crate is centred at -6 and so rests on the floor, and each next one sits 1 higher
  // and 0.05 further right, which makes a slightly leaning stack. The four colours repeat from the
  // fifth crate.
  for (int i = 0; i < 6; ++i)
    block(w, "crate", {1.2f + 0.05f * i, bottom + 0.5f + i * 1.0f, 0}, {1, 1, 1},
          flat("Crate", crates[i % 4]), 2.0f);

  eng::Object* ballObj = w.createObject("ball");
  // Starts above the first ledge, whose top is at 0.7; with a radius of 0.5 the ball has 0.3 to
  // fall.
  ballObj->transform().setPosition({-2.6f, 1.5f, 0});
  auto* mr = ballObj->addComponent<eng::MeshRenderer>();
  mr->mesh = std::make_shared<eng::Mesh>(eng::makeSphere(0.5f, 16, 10));
  mr->setSharedMaterial(flat("Ball", {1.0f, 1.0f, 1.0f, 1.0f}));
  ballObj->addComponent<eng::SphereCollider>()->radius = 0.5f;
  auto* ballBody = ballObj->addComponent<eng::Rigidbody>();
  ballBody->mass = 3.0f;
  // A hard fling is fast and the ledges are only 0.4 thick, so collisions are checked along the
  // path and not just at each step's end.
  ballBody->collisionDetection = eng::CollisionDetection::Continuous;

  eng::Object* aimObj = w.createObject("aim");
  auto* aim = aimObj->addComponent<eng::LineRenderer>();
  aim->startWidth = aim->endWidth = 0.08f;
  aim->startColor = {1, 1, 1, 0.9f};
  aim->endColor = {1, 1, 1, 0.3f};
  // Hidden until Slingshot turns it on during a drag.
  aim->setEnabled(false);

  auto* sling = w.createObject("slingshot")->addComponent<Slingshot>();
  sling->ball = eng::Ref<eng::Rigidbody>(ballBody);
  sling->camera = eng::Ref<eng::Camera>(cam);
  sling->aim = eng::Ref<eng::LineRenderer>(aim);

  eng::RectTransform* canvasRt = eng::createUiObject(w, "Canvas");
  canvasRt->object().addComponent<eng::Canvas>();
  // The title is centred 170 below the top and is 160 high, so it ends at 250, just where the hint
  // begins.
  label(w, &canvasRt->object(), "title", "<b>BONECRUX</b>", {0.5f, 1.0f}, {0, -170}, {1000, 160},
        120);
  label(w, &canvasRt->object(), "hint",
        "engine test scene\n<color=#7a2e00>press, drag and release to fling the ball</color>",
        {0.5f, 1.0f}, {0, -320}, {1000, 140}, 44);
}

}  // namespace app
