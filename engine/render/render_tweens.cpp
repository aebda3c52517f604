/*
 * Builds tweens from a getter and a setter that reach into a material or a camera. The material
 * versions capture a weak pointer and lock it on each call, so a running tween does not keep the
 * material alive. The camera version captures a plain pointer and relies on binding the tween to
 * the camera.
 */
#include "engine/render/render_tweens.h"

namespace eng {

TweenHandle tweenColor(TweenSystem& tweens, const std::shared_ptr<Material>& material, Color end,
                       float seconds, std::string property) {
  std::weak_ptr<Material> weak = material;
  return tweens.to<Color>(
      [weak, property] {
        auto m = weak.lock();
        return m ? m->getColor(property) : Color(0.0f);
      },
      [weak, property](const Color& c) {
        if (auto m = weak.lock()) m->setColor(property, c);
      },
      end, seconds);
}

TweenHandle tweenAlpha(TweenSystem& tweens, const std::shared_ptr<Material>& material, float end,
                       float seconds, std::string property) {
  std::weak_ptr<Material> weak = material;
  return tweens.to<float>(
      [weak, property] {
        auto m = weak.lock();
        return m ? m->getColor(property).a : 0.0f;
      },
      [weak, property](const float& a) {
        if (auto m = weak.lock()) {
          // Reads the colour again on each step, so changes made to red, green and blue while the
          // tween runs are kept.
          Color c = m->getColor(property);
          c.a = a;
          m->setColor(property, c);
        }
      },
      end, seconds);
}

TweenHandle tweenFloat(TweenSystem& tweens, const std::shared_ptr<Material>& material,
                       std::string property, float end, float seconds) {
  std::weak_ptr<Material> weak = material;
  return tweens.to<float>(
      [weak, property] {
        auto m = weak.lock();
        return m ? m->getFloat(property) : 0.0f;
      },
      [weak, property](const float& v) {
        if (auto m = weak.lock()) m->setFloat(property, v);
      },
      end, seconds);
}

TweenHandle tweenFieldOfView(TweenSystem& tweens, Camera& camera, float end, float seconds) {
  Camera* cam = &camera;
  // Bound: the getter and setter never run once the camera is destroyed.
  return tweens
      .to<float>([cam] { return cam->fieldOfView; },
                 [cam](const float& v) { cam->fieldOfView = v; }, end, seconds)
      .bind(Ref<Component>(cam));
}

}  // namespace eng
