// Tween shortcuts for the render pieces, on the tween module's generic API.
//
//   auto* tweens = world.get<eng::TweenSystem>();
//   eng::tweenColor(*tweens, skin, {1, 0, 0, 1}, 0.2f).setId("turnred").setUnscaled();
//   eng::tweenFieldOfView(*tweens, *cam, cam->fieldOfView - 15, 0.1f);
#pragma once

#include <memory>
#include <string>

#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/tween/tween.h"

namespace eng {

/// Tweens a colour property of a material from its value at start to `end`. The
/// material is held weakly: once it is freed the tween changes nothing. Materials
/// are assets, not scene things, so the tween is bound to no object; bind() one
/// when it should die with it.
TweenHandle tweenColor(TweenSystem& tweens, const std::shared_ptr<Material>& material, Color end,
                       float seconds, std::string property = "_Color");
/// Tweens only the alpha of a colour property.
TweenHandle tweenAlpha(TweenSystem& tweens, const std::shared_ptr<Material>& material, float end,
                       float seconds, std::string property = "_Color");
/// Tweens a float property of a material (such as "_Outline").
TweenHandle tweenFloat(TweenSystem& tweens, const std::shared_ptr<Material>& material,
                       std::string property, float end, float seconds);
/// Tweens a camera's vertical field of view (degrees); bound to the camera.
TweenHandle tweenFieldOfView(TweenSystem& tweens, Camera& camera, float end, float seconds);

}  // namespace eng
