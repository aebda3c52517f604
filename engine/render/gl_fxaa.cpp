/*
 * Copies the 3D picture from the scene texture to the window, smoothing jagged edges on the way.
 * linkFxaa builds the program from the two shader strings, and resolveSceneTarget draws with it.
 * The scene texture must be fully drawn and fxaaProgram_ linked before that pass runs.
 */
#include "engine/render/gl_fxaa.h"

#include "engine/render/gl_programs.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/gl_state.h"

namespace eng {
namespace gl {

namespace {

// Antialiasing after the fact (FXAA): a multisampled screen costs the software
// rasteriser about four times a plain one, while this pass reads a few pixels around
// each one and blends only across edges it finds. Drawn as one triangle covering the
// screen; the scene was drawn into a texture of the screen's size.
constexpr const char* kFxaaVs = R"(
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Where the diagonal neighbours balance out, dir is 0 and the pixel stays as it was. With luma 1
// in the row at y - 1 and 0 at y + 1, dir is (-2, 0), reduce 0.0625 and scale 16, so dir is
// clamped to 8 texels: a samples 1.33 texels to either side, b also 4. If b's luma leaves the
// range of the five pixels read, it has reached across another edge and a is used.
constexpr const char* kFxaaFs = R"(
uniform sampler2D uScene;
uniform vec2 uTexel;  // 1 / texture size
// The first and last rows drawn (GL's, from the bottom): rows the interface hides
// were not drawn this frame, so nothing reads them.
uniform ivec2 uRows;
out vec4 oColor;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  ivec2 first = ivec2(0, uRows.x), last = ivec2(textureSize(uScene, 0).x - 1, uRows.y);
  vec3 m = texelFetch(uScene, p, 0).rgb;
  vec3 nw = texelFetch(uScene, clamp(p + ivec2(-1, -1), first, last), 0).rgb;
  vec3 ne = texelFetch(uScene, clamp(p + ivec2(1, -1), first, last), 0).rgb;
  vec3 sw = texelFetch(uScene, clamp(p + ivec2(-1, 1), first, last), 0).rgb;
  vec3 se = texelFetch(uScene, clamp(p + ivec2(1, 1), first, last), 0).rgb;
  float lm = luma(m), lnw = luma(nw), lne = luma(ne), lsw = luma(sw), lse = luma(se);
  float lo = min(lm, min(min(lnw, lne), min(lsw, lse)));
  float hiL = max(lm, max(max(lnw, lne), max(lsw, lse)));
  // nw..se are named as in the usual formulation, rows counted downwards from y - 1;
  // dir is perpendicular to the luma gradient, so the blend runs along the edge.
  vec2 dir = vec2(-((lnw + lne) - (lsw + lse)), (lnw + lsw) - (lne + lse));
  float reduce = max((lnw + lne + lsw + lse) * (0.25 / 8.0), 1.0 / 128.0);
  float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
  dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * uTexel;
  vec2 uv = gl_FragCoord.xy * uTexel;
  vec2 uvLo = (vec2(first) + 0.5) * uTexel, uvHi = (vec2(last) + 0.5) * uTexel;
  vec3 a = 0.5 * (texture(uScene, clamp(uv - dir / 6.0, uvLo, uvHi)).rgb +
                  texture(uScene, clamp(uv + dir / 6.0, uvLo, uvHi)).rgb);
  vec3 b = a * 0.5 + 0.25 * (texture(uScene, clamp(uv - dir * 0.5, uvLo, uvHi)).rgb +
                             texture(uScene, clamp(uv + dir * 0.5, uvLo, uvHi)).rgb);
  float lb = luma(b);
  oColor = vec4((lb < lo || lb > hiL) ? a : b, 1.0);
}
)";

}  // namespace

GLuint linkFxaa() {
  return link(kFxaaVs, kFxaaFs);
}

}  // namespace gl

using gl::loc;

void GlRenderer::resolveSceneTarget() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  const PixelRect screen{0, 0, static_cast<float>(width()), static_cast<float>(height())};
  gl::setViewport(screen, height());
  scissorHiddenRows(screen);
  // The triangle has to replace whatever the window holds, so neither old depth nor blending may
  // affect it.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDepthMask(GL_FALSE);
  const GLuint p = fxaaProgram_;
  glUseProgram(p);
  // GL counts rows from the bottom, so rows hidden at the top come off the last one: height 1080
  // with 50 hidden below and 100 above gives 50 to 979.
  glUniform2i(loc(p, "uRows"), hiddenRows_.bottom, height() - 1 - hiddenRows_.top);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, scene_.tex);
  glUniform1i(loc(p, "uScene"), 0);
  glUniform2f(loc(p, "uTexel"), 1.0f / static_cast<float>(scene_.width),
              1.0f / static_cast<float>(scene_.height));
  // A core profile needs a vertex array bound even though the shader reads no attributes.
  glBindVertexArray(fxaaVao_);
  // Vertex ids 0, 1 and 2 land at (-1, -1), (3, -1) and (-1, 3), which covers the whole viewport.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  // glClear obeys the depth mask, so a later depth clear would do nothing if this stayed off.
  // Culling and blending are left disabled.
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
}

}  // namespace eng
