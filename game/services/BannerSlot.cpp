/*
 * Copies the interface's reserved bottom height into the object's own rect, on waking and again in
 * each late update.
 */
#include "game/services/BannerSlot.h"

#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace game {

void BannerSlot::fit() {
  auto* rt = object().getComponent<eng::RectTransform>();
  const auto* ui = world().get<eng::UiSystem>();
  const eng::Canvas* canvas = rt != nullptr ? rt->canvas() : nullptr;
  if (rt == nullptr || ui == nullptr || canvas == nullptr) return;
  const float scale = canvas->scaleFactor();
  // Converts to canvas units: 150 reserved at scale 3 gives 50. A scale of 0 gives height 0, not a
  // division by zero.
  const float height = scale > 0.0f ? ui->reservedBottom() / scale : 0.0f;
  if (rt->sizeDelta.y != height) rt->sizeDelta.y = height;
}

}  // namespace game
