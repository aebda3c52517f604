// GL state the renderer's passes set the same way: blending by mode, and the viewport
// and scissor of a rectangle given from the top left. Internal to eng_render_gl.
#pragma once

#include <epoxy/gl.h>

#include "engine/render/camera.h"
#include "engine/render/material.h"

namespace eng::gl {

inline void setBlend(BlendMode b) {
  switch (b) {
    case BlendMode::Opaque:
      glDisable(GL_BLEND);
      break;
    case BlendMode::Alpha:
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case BlendMode::Additive:
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
      break;
  }
}

// The GL viewport of a top-left pixel rectangle in a surface `surfaceHeight` tall.
inline void setViewport(const PixelRect& r, int surfaceHeight) {
  const auto x = static_cast<GLint>(r.x), w = static_cast<GLsizei>(r.width);
  const auto h = static_cast<GLsizei>(r.height);
  const auto y = static_cast<GLint>(static_cast<float>(surfaceHeight) - r.y - r.height);
  glViewport(x, y, w, h);
  glScissor(x, y, w, h);
}

}  // namespace eng::gl
