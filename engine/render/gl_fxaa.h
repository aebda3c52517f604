// The antialiasing pass's program (FXAA over the screen's 3D picture). Internal to
// eng_render_gl; GlRenderer::resolveSceneTarget draws it.
#pragma once

#include <epoxy/gl.h>

namespace eng::gl {

/// 0 (logged) when the driver refuses it.
GLuint linkFxaa();

}  // namespace eng::gl
