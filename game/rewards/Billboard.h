// Turns its object to face the way the camera faces, after every frame's updates (a
// label or a sprite in the room that should read flat on the screen wherever the camera
// has moved).
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/reflect.h"
#include "engine/render/camera.h"

namespace game {

class Billboard : public eng::Component {
  ENG_COMPONENT(Billboard)
 public:
  /// The camera it faces along; the main camera when unset at its first frame.
  eng::Ref<eng::Object> cam;

  void start() override {
    if (!cam)
      if (eng::Camera* main = eng::Camera::main(world())) cam = &main->object();
  }
  void lateUpdate() override {
    if (!cam) return;
    transform().lookAt(transform().position() + cam->transform().forward());
  }
  void reflect(eng::FieldVisitor& v) override { eng::field(v, "cam", cam); }
};

}  // namespace game
