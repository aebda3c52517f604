#include "engine/render/gl_programs.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include <glm/gtc/type_ptr.hpp>

#include "engine/platform/log.h"
#include "engine/render/gl_renderer.h"

namespace eng {
namespace gl {

namespace {

constexpr const char* kVersion = "#version 330 core\n";
// The 2.2 gamma curve both ways, as fits built from square roots: the software
// rasteriser turns every pow into a logarithm and an exponential per channel, per
// vertex and per pixel. On 0..1 the encode is within half a step of an 8-bit channel
// of c^(1/2.2), and a colour taken to linear light and back within a fifth of one.
constexpr const char* kCommon = R"(
vec3 toLinear(vec3 c) {
  c = max(c, vec3(0.0));
  return c * c * (0.37218 + 0.89768 * sqrt(c) - 0.27145 * c);
}
vec3 toSrgb(vec3 c) {
  vec3 s = sqrt(max(c, vec3(0.0)));
  return 0.06996 * sqrt(s) + 1.00762 * s - 0.07948 * s * s;
}
)";

// The mesh shaders come in variants chosen per draw (see MeshVariant): the software
// rasteriser runs every line of a fragment shader for every pixel, branches on
// uniforms included, so each variant holds only what its look needs. Meshes are
// flat-shaded, so lighting is the same at every point of a face and is worked out per
// vertex; what changes across a face (texture, the x-ray rim) stays per pixel. Fog on an
// untextured face is worked out per vertex too: it is a faint haze that grows slowly
// with distance (a few per cent across a room), so a face's fog read off its corners
// is within a step or two of an 8-bit channel of the exact one, and it saved the
// biggest per-pixel cost of the room's walls and floor.
// Colours that come from uniforms alone arrive already in linear light (the *Lin
// uniforms), converted once per draw on the CPU instead of per vertex or pixel.
constexpr const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform float uOutlineWidth;
uniform vec4 uColor;
uniform vec4 uColor1;
uniform vec4 uColor2;
uniform vec4 uColor3;
uniform float uPalette;
uniform vec3 uEmissionLin;
uniform vec3 uLightDir;
uniform vec3 uLightLin;
uniform vec3 uSkyLin;
uniform vec3 uGroundLin;
uniform vec3 uEye;
uniform vec3 uFogLin;
uniform vec3 uFog;  // start, end, density
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vBase;   // the material colour before the texture
out vec3 vLight;  // linear light falling on the face
out vec3 vEmit;
out vec4 vLit;    // the lit colour in linear light before fog, and the alpha
out vec4 vOut;    // the finished colour, for variants with nothing per pixel
void main() {
  vec3 n = normalize(uNormalMat * aNormal);
  vec4 w = uModel * vec4(aPos, 1.0);
  w.xyz += n * uOutlineWidth;
  vWorld = w.xyz;
  vNormal = n;
  vUv = aUv;
  gl_Position = uViewProj * w;
  vec4 base = aColor;
  if (uPalette > 0.5) {
    base = vec4(aColor.r * uColor1.rgb + aColor.g * uColor2.rgb + aColor.b * uColor3.rgb, aColor.a);
  }
  base *= uColor;
  vBase = base;
  // A little wrap keeps the faces turned away from the light from going flat grey.
  float ndl = max(dot(n, -uLightDir) * 0.85 + 0.15, 0.0);
  vec3 ambient = mix(uGroundLin, uSkyLin, n.y * 0.5 + 0.5);
  vLight = ambient + uLightLin * ndl;
  vEmit = uEmissionLin;
  vLit = vec4(toLinear(base.rgb) * vLight + vEmit, base.a);
#if defined(LIT) && defined(FOG) && !defined(TEXTURED)
  float d = length(w.xyz - uEye);
  float f = clamp((d - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0) * uFog.z;
  vOut = vec4(toSrgb(mix(vLit.rgb, uFogLin, f)), base.a);
#elif defined(LIT)
  vOut = vec4(toSrgb(vLit.rgb), base.a);
#elif defined(FLAT)
  vOut = uColor;
#else
  vOut = base;
#endif
}
)";

// Variant defines: LIT or XRAY or FLAT (none: unlit), TEXTURED, FOG.
constexpr const char* kMeshFs = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vBase;
in vec3 vLight;
in vec3 vEmit;
in vec4 vLit;
in vec4 vOut;
uniform vec4 uColor;
uniform vec3 uColorLin;
uniform vec3 uRimLin;
uniform float uRimPower;
uniform sampler2D uTex;
uniform float uFlipV;
uniform vec3 uEye;
uniform vec3 uFogLin;
uniform vec3 uFog;  // start, end, density
out vec4 oColor;
void main() {
#if defined(XRAY)
  vec3 n = normalize(vNormal);
  vec3 toEye = normalize(uEye - vWorld);
  float rim = pow(1.0 - abs(dot(n, toEye)), uRimPower);
  vec3 glow = uColorLin * 0.35 + uRimLin * rim * 1.2;
  oColor = vec4(toSrgb(glow) * uColor.a, 1.0);
#elif defined(FLAT) || !defined(TEXTURED)
  oColor = vOut;
#elif defined(LIT)
  vec4 base = vBase * texture(uTex, vec2(vUv.x, mix(vUv.y, 1.0 - vUv.y, uFlipV)));
  vec3 c = toLinear(base.rgb) * vLight + vEmit;
  float alpha = base.a;
#if defined(FOG)
  float d = length(vWorld - uEye);
  float f = clamp((d - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0) * uFog.z;
  c = mix(c, uFogLin, f);
#endif
  oColor = vec4(toSrgb(c), alpha);
#else
  oColor = vBase * texture(uTex, vec2(vUv.x, mix(vUv.y, 1.0 - vUv.y, uFlipV)));
#endif
}
)";

constexpr const char* kLooseVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// uSpot: 1 draws a soft round spot (particles without a texture).
constexpr const char* kLooseFs = R"(
in vec2 vUv;
in vec4 vColor;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform float uSpot;
uniform float uAdditive;
out vec4 oColor;
void main() {
  vec4 c = vColor * uColor * texture(uTex, vUv);
  if (uSpot > 0.5) {
    float r = length(vUv - vec2(0.5)) * 2.0;
    c.a *= clamp(1.0 - r * r, 0.0, 1.0);
  }
  if (uAdditive > 0.5) c = vec4(c.rgb * c.a, 1.0);
  oColor = c;
}
)";

constexpr const char* kOverlayVs = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// FLAT: quads without a texture (panels, dimmers, the ad banner), which would otherwise
// sample a white texel at every pixel they cover.
constexpr const char* kOverlayFs = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform float uCoverage;
uniform float uFlipV;
out vec4 oColor;
void main() {
#if defined(FLAT)
  oColor = vColor;
#else
  vec4 t = texture(uTex, vec2(vUv.x, mix(vUv.y, 1.0 - vUv.y, uFlipV)));
  oColor = uCoverage > 0.5 ? vec4(vColor.rgb, vColor.a * t.a) : vColor * t;
#endif
}
)";

std::string meshDefines(MeshLook look, bool textured, bool fog) {
  std::string d;
  if (look == MeshLook::Lit) d += "#define LIT\n";
  if (look == MeshLook::Xray) d += "#define XRAY\n";
  if (look == MeshLook::Flat) d += "#define FLAT\n";
  if (textured) d += "#define TEXTURED\n";
  if (fog) d += "#define FOG\n";
  return d;
}

GLuint compile(GLenum type, const char* body, const std::string& defines) {
  const GLuint s = glCreateShader(type);
  const char* parts[4] = {kVersion, defines.c_str(), kCommon, body};
  glShaderSource(s, 4, parts, nullptr);
  glCompileShader(s);
  GLint okFlag = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &okFlag);
  if (!okFlag) {
    char buf[2048];
    glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
    logWarning("GL shader failed: {}", buf);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Uniform locations, looked up once per program and name. Program names can be
// reused by a later renderer, so each renderer starts the cache afresh.
std::map<std::pair<GLuint, std::string>, GLint>& uniformCache() {
  static std::map<std::pair<GLuint, std::string>, GLint> cache;
  return cache;
}

}  // namespace

size_t meshVariant(MeshLook look, bool textured, bool fog) {
  const bool lit = look == MeshLook::Lit;
  const bool sampled = look == MeshLook::Lit || look == MeshLook::Unlit;
  return static_cast<size_t>(look) * 4 + (sampled && textured ? 2 : 0) + (lit && fog ? 1 : 0);
}

GLuint link(const char* vs, const char* fs, const std::string& defines) {
  const GLuint v = compile(GL_VERTEX_SHADER, vs, defines);
  const GLuint f = compile(GL_FRAGMENT_SHADER, fs, defines);
  if (!v || !f) {
    glDeleteShader(v);
    glDeleteShader(f);
    return 0;
  }
  const GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint okFlag = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &okFlag);
  if (!okFlag) {
    char buf[2048];
    glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
    logWarning("GL program failed: {}", buf);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

GLuint linkMesh(MeshLook look, bool textured, bool fog) {
  return link(kMeshVs, kMeshFs, meshDefines(look, textured, fog));
}

GLuint linkLoose() {
  return link(kLooseVs, kLooseFs);
}

GLuint linkOverlay(bool flat) {
  return flat ? link(kOverlayVs, kOverlayFs, "#define FLAT\n") : link(kOverlayVs, kOverlayFs);
}

void clearUniformCache() {
  uniformCache().clear();
}

GLint loc(GLuint program, const char* name) {
  auto& cache = uniformCache();
  auto key = std::make_pair(program, std::string(name));
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  const GLint l = glGetUniformLocation(program, name);
  cache.emplace(std::move(key), l);
  return l;
}

void setColor(GLuint p, const char* n, Color c) {
  glUniform4fv(loc(p, n), 1, glm::value_ptr(c));
}
void setVec3(GLuint p, const char* n, Vec3 v) {
  glUniform3fv(loc(p, n), 1, glm::value_ptr(v));
}
void setFloat(GLuint p, const char* n, float v) {
  glUniform1f(loc(p, n), v);
}
void setMat4(GLuint p, const char* n, const Mat4& m) {
  glUniformMatrix4fv(loc(p, n), 1, GL_FALSE, glm::value_ptr(m));
}

Vec3 linear(Vec3 c) {
  return {std::pow(std::max(c.r, 0.0f), 2.2f), std::pow(std::max(c.g, 0.0f), 2.2f),
          std::pow(std::max(c.b, 0.0f), 2.2f)};
}

}  // namespace gl

uint32_t GlRenderer::meshProgram(int lookIndex, bool textured, bool fog) {
  const auto look = static_cast<gl::MeshLook>(lookIndex);
  // Built with only the defines that make a difference, whichever request comes first.
  textured = textured && (look == gl::MeshLook::Lit || look == gl::MeshLook::Unlit);
  fog = fog && look == gl::MeshLook::Lit;
  const size_t v = gl::meshVariant(look, textured, fog);
  if (meshPrograms_[v] == 0 && !meshProgramFailed_[v]) {
    meshPrograms_[v] = gl::linkMesh(look, textured, fog);
    // Tried once: a variant the driver refuses is not drawn, and not retried each frame.
    meshProgramFailed_[v] = meshPrograms_[v] == 0;
  }
  return meshPrograms_[v];
}

}  // namespace eng
