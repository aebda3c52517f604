#include "engine/render/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/platform/log.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace eng {

namespace {

// ---- Shaders ----------------------------------------------------------------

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

// Which mesh program draws a material: its look, whether it samples a texture,
// whether fog is on. Only lit meshes fog.
enum class MeshLook { Lit = 0, Unlit = 1, Xray = 2, Flat = 3 };

size_t meshVariant(MeshLook look, bool textured, bool fog) {
  const bool lit = look == MeshLook::Lit;
  const bool sampled = look == MeshLook::Lit || look == MeshLook::Unlit;
  return static_cast<size_t>(look) * 4 + (sampled && textured ? 2 : 0) + (lit && fog ? 1 : 0);
}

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

GLuint link(const char* vs, const char* fs, const std::string& defines = {}) {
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

// Uniform locations, looked up once per program and name. Program names can be
// reused by a later renderer, so each renderer starts the cache afresh.
std::map<std::pair<GLuint, std::string>, GLint>& uniformCache() {
  static std::map<std::pair<GLuint, std::string>, GLint> cache;
  return cache;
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

// A designer's sRGB colour in linear light (exactly; the shaders use a close fit).
Vec3 linear(Vec3 c) {
  return {std::pow(std::max(c.r, 0.0f), 2.2f), std::pow(std::max(c.g, 0.0f), 2.2f),
          std::pow(std::max(c.b, 0.0f), 2.2f)};
}

void setBlend(BlendMode b) {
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
void setViewport(const PixelRect& r, int surfaceHeight) {
  const auto x = static_cast<GLint>(r.x), w = static_cast<GLsizei>(r.width);
  const auto h = static_cast<GLsizei>(r.height);
  const auto y = static_cast<GLint>(static_cast<float>(surfaceHeight) - r.y - r.height);
  glViewport(x, y, w, h);
  glScissor(x, y, w, h);
}

void flipRows(std::vector<uint8_t>& px, int w, int h) {
  const size_t row = static_cast<size_t>(w) * 4;
  std::vector<uint8_t> tmp(row);
  for (int y = 0; y < h / 2; ++y) {
    uint8_t* a = px.data() + static_cast<size_t>(y) * row;
    uint8_t* b = px.data() + static_cast<size_t>(h - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
}

}  // namespace

GlRenderer::GlRenderer() {
  uniformCache().clear();
  // The other mesh variants are built on first use: each linked program holds on to
  // about a megabyte in the software driver, and a game draws only a few of them.
  ok_ = meshProgram(static_cast<int>(MeshLook::Lit), false, true) != 0;
  looseProgram_ = link(kLooseVs, kLooseFs);
  overlayProgram_ = link(kOverlayVs, kOverlayFs);
  overlayFlatProgram_ = link(kOverlayVs, kOverlayFs, "#define FLAT\n");
  fxaaProgram_ = link(kFxaaVs, kFxaaFs);
  ok_ = ok_ && looseProgram_ && overlayProgram_ && overlayFlatProgram_ && fxaaProgram_;
  glGenVertexArrays(1, &fxaaVao_);

  glGenVertexArrays(1, &looseVao_);
  glGenBuffers(1, &looseVbo_);
  glBindVertexArray(looseVao_);
  glBindBuffer(GL_ARRAY_BUFFER, looseVbo_);
  const GLsizei ls = sizeof(ColoredVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, ls, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, ls,
                        reinterpret_cast<void*>(offsetof(ColoredVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, ls,
                        reinterpret_cast<void*>(offsetof(ColoredVertex, color)));

  glGenVertexArrays(1, &overlayVao_);
  glGenBuffers(1, &overlayVbo_);
  glBindVertexArray(overlayVao_);
  glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
  const GLsizei os = 8 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, os, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, os, reinterpret_cast<void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, os, reinterpret_cast<void*>(4 * sizeof(float)));
  glBindVertexArray(0);

  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTex_);
  glBindTexture(GL_TEXTURE_2D, whiteTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  defaultMaterial_ = std::make_shared<Material>("Default", "lit");
  if (!ok_) logWarning("GL renderer: shaders did not build; nothing will be drawn");
}

GlRenderer::~GlRenderer() {
  for (auto& [id, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  }
  for (auto& [p, t] : textures_) glDeleteTextures(1, &t.tex);
  for (auto& [p, t] : targets_) freeTarget(t);
  glDeleteTextures(1, &whiteTex_);
  glDeleteVertexArrays(1, &looseVao_);
  glDeleteBuffers(1, &looseVbo_);
  glDeleteVertexArrays(1, &overlayVao_);
  glDeleteBuffers(1, &overlayVbo_);
  freeSceneTarget();
  glDeleteRenderbuffers(1, &sharedDepth_);
  glDeleteVertexArrays(1, &fxaaVao_);
  for (uint32_t p : meshPrograms_) glDeleteProgram(p);
  glDeleteProgram(looseProgram_);
  glDeleteProgram(overlayProgram_);
  glDeleteProgram(overlayFlatProgram_);
  glDeleteProgram(fxaaProgram_);
  uniformCache().clear();
}

uint32_t GlRenderer::meshProgram(int lookIndex, bool textured, bool fog) {
  const auto look = static_cast<MeshLook>(lookIndex);
  // Built with only the defines that make a difference, whichever request comes first.
  textured = textured && (look == MeshLook::Lit || look == MeshLook::Unlit);
  fog = fog && look == MeshLook::Lit;
  const size_t v = meshVariant(look, textured, fog);
  if (meshPrograms_[v] == 0 && !meshProgramFailed_[v]) {
    meshPrograms_[v] = link(kMeshVs, kMeshFs, meshDefines(look, textured, fog));
    // Tried once: a variant the driver refuses is not drawn, and not retried each frame.
    meshProgramFailed_[v] = meshPrograms_[v] == 0;
  }
  return meshPrograms_[v];
}

GlRenderer::GpuMesh& GlRenderer::meshFor(const Mesh& mesh) {
  GpuMesh& g = meshes_[mesh.id()];
  g.lastUsed = frame_;
  if (g.vao != 0 && g.version == mesh.version) return g;
  if (g.vao == 0) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
  }
  Mesh m = mesh;
  m.completeAttributes();
  std::vector<float> data;
  data.reserve(m.positions.size() * 12);
  for (size_t i = 0; i < m.positions.size(); ++i) {
    const Vec3 p = m.positions[i], n = m.normals[i];
    const Vec2 uv = m.uvs[i];
    const Color c = m.colors[i];
    data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, c.r, c.g, c.b, c.a});
  }
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * 4),
               m.indices.data(), GL_STATIC_DRAW);
  const GLsizei stride = 12 * sizeof(float);
  const int sizes[4] = {3, 3, 2, 4};
  size_t offset = 0;
  for (GLuint a = 0; a < 4; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offset * sizeof(float)));
    offset += static_cast<size_t>(sizes[a]);
  }
  glBindVertexArray(0);
  g.version = mesh.version;
  return g;
}

GlRenderer::GpuTexture* GlRenderer::textureFor(const std::shared_ptr<Texture>& t) {
  if (!t) return nullptr;
  if (t->renderTarget) return targetFor(t);
  auto it = textures_.find(t.get());
  if (it != textures_.end() && it->second.owner.expired()) {
    // Same address, new texture: the old GPU copy is stale.
    glDeleteTextures(1, &it->second.tex);
    textures_.erase(it);
    it = textures_.end();
  }
  if (it != textures_.end() && it->second.tex != 0 && it->second.version == t->version) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  if (!t->ensurePixels()) return nullptr;
  GpuTexture& g = textures_[t.get()];
  g.lastUsed = frame_;
  g.owner = t;
  if (g.tex == 0) glGenTextures(1, &g.tex);
  glBindTexture(GL_TEXTURE_2D, g.tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (t->coverageOnly) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, t->width, t->height, 0, GL_RED, GL_UNSIGNED_BYTE,
                 t->rgba.data());
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 t->rgba.data());
    const GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  }
  const GLint filter = t->linearFilter ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  g.version = t->version;
  t->gpuHandle = g.tex;
  // The driver keeps its own copy; a picture that can be made again is not held twice.
  t->releasePixels();
  return &g;
}

GlRenderer::GpuTexture* GlRenderer::targetFor(const std::shared_ptr<Texture>& t) {
  if (!t || t->width <= 0 || t->height <= 0) return nullptr;
  auto it = targets_.find(t.get());
  if (it != targets_.end() && (it->second.owner.expired() || it->second.width != t->width ||
                               it->second.height != t->height)) {
    freeTarget(it->second);
    targets_.erase(it);
  }
  GpuTexture& g = targets_[t.get()];
  g.lastUsed = frame_;
  if (g.fbo != 0) return &g;
  g.owner = t;
  g.width = t->width;
  g.height = t->height;
  glGenTextures(1, &g.tex);
  glBindTexture(GL_TEXTURE_2D, g.tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, g.width, g.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  g.depth = sharedDepth(g.width, g.height);
  glGenFramebuffers(1, &g.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.tex, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g.depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    logWarning("GL renderer: render target {}x{} is incomplete", g.width, g.height);
  // Start from transparent black so a target never shows garbage.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  t->gpuHandle = g.tex;
  return &g;
}

uint32_t GlRenderer::glTexture(const std::shared_ptr<Texture>& texture) {
  GpuTexture* g = textureFor(texture);
  return g ? g->tex : 0;
}

void GlRenderer::draw(World& world, const std::vector<CameraPass>& passes) {
  ++frame_;
  if (!ok_) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  if (samples > 0) glEnable(GL_MULTISAMPLE);
  glEnable(GL_SCISSOR_TEST);

  bool screenPass = false;
  for (const CameraPass& p : passes) screenPass |= !p.target;
  hiddenRows_ = rowsHiddenByOverlay();
  intoScene_ = screenPass && samples == 0 && postAntialias && bindSceneTarget();
  // With no screen camera the screen still starts clean every frame.
  if (!screenPass) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    setViewport({0, 0, static_cast<float>(width()), static_cast<float>(height())}, height());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // The screen's 3D picture and the render targets share one depth buffer, every pass
  // clearing it first; a camera that clears nothing draws on the depth its surface was
  // left with, so its surface keeps a depth buffer of its own.
  for (const CameraPass& p : passes) {
    if (p.camera->clearFlags != ClearFlags::Nothing) continue;
    if (p.target) {
      if (GpuTexture* t = targetFor(p.target))
        keepOwnDepth(t->fbo, t->depth, t->ownDepth, t->width, t->height);
    } else if (intoScene_) {
      keepOwnDepth(scene_.fbo, scene_.depth, scene_.ownDepth, scene_.width, scene_.height);
    }
  }
  for (const CameraPass& p : passes) {
    drawPass(world, p);
    // The software rasteriser bins a whole pass before drawing it, so a render target's
    // pass still being drawn while the screen's is binned holds both at once (the x-ray
    // view's skeleton beside the room: 6 MiB at the peak). Waiting for the smaller one
    // first costs a few per cent of the frames that have one.
    if (p.target && screenPass) glFinish();
  }
  if (intoScene_) resolveSceneTarget();
  intoScene_ = false;

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  drawOverlay();
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
  drewFrame_ = true;
  if (frame_ % 120 == 0) collectGarbage();
}

bool GlRenderer::bindSceneTarget() {
  const int w = width(), h = height();
  if (w <= 0 || h <= 0) return false;
  if (scene_.fbo == 0 || scene_.width != w || scene_.height != h) {
    freeSceneTarget();
    glGenTextures(1, &scene_.tex);
    glBindTexture(GL_TEXTURE_2D, scene_.tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    scene_.depth = sharedDepth(w, h);
    glGenFramebuffers(1, &scene_.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, scene_.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scene_.tex, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              scene_.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      // Drawn straight to the screen from now on, without antialiasing.
      logWarning("GL renderer: no {}x{} scene texture; antialiasing is off", w, h);
      freeSceneTarget();
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      postAntialias = false;
      return false;
    }
    scene_.width = w;
    scene_.height = h;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, scene_.fbo);
  return true;
}

void GlRenderer::resolveSceneTarget() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  const PixelRect screen{0, 0, static_cast<float>(width()), static_cast<float>(height())};
  setViewport(screen, height());
  scissorHiddenRows(screen);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDepthMask(GL_FALSE);
  const GLuint p = fxaaProgram_;
  glUseProgram(p);
  glUniform2i(loc(p, "uRows"), hiddenRows_.bottom, height() - 1 - hiddenRows_.top);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, scene_.tex);
  glUniform1i(loc(p, "uScene"), 0);
  glUniform2f(loc(p, "uTexel"), 1.0f / static_cast<float>(scene_.width),
              1.0f / static_cast<float>(scene_.height));
  glBindVertexArray(fxaaVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
}

GlRenderer::HiddenRows GlRenderer::rowsHiddenByOverlay() const {
  HiddenRows rows;
  const DrawList2D& list = overlay();
  const Vec2 canvas = (list.size.x > 0 && list.size.y > 0)
                          ? list.size
                          : Vec2(static_cast<float>(width()), static_cast<float>(height()));
  const float toPixels = static_cast<float>(height()) / canvas.y;
  for (const Quad2D& q : list.quads) {
    // Only a flat colour drawn fully opaque leaves nothing of what is under it; a
    // texture may have holes. It must also be an upright rectangle across the screen.
    if (q.texture || q.color.a < 1.0f) continue;
    const bool upright = q.p[0].y == q.p[1].y && q.p[2].y == q.p[3].y && q.p[0].x == q.p[3].x &&
                         q.p[1].x == q.p[2].x && q.p[0].y < q.p[2].y && q.p[0].x < q.p[1].x;
    if (!upright || q.p[0].x > 0.0f || q.p[1].x < canvas.x) continue;
    // Whole rows only: a row the quad's edge runs through is drawn.
    if (q.p[0].y <= 0.0f)
      rows.top = std::max(rows.top, static_cast<int>(std::floor(q.p[2].y * toPixels)));
    if (q.p[2].y >= canvas.y)
      rows.bottom =
          std::max(rows.bottom, height() - static_cast<int>(std::ceil(q.p[0].y * toPixels)));
  }
  rows.top = std::clamp(rows.top, 0, height());
  rows.bottom = std::clamp(rows.bottom, 0, height());
  if (rows.top + rows.bottom >= height()) rows = {};  // nothing of the 3D shows; keep it simple
  return rows;
}

void GlRenderer::scissorHiddenRows(const PixelRect& viewport) {
  if (hiddenRows_.top == 0 && hiddenRows_.bottom == 0) return;
  // The viewport's own scissor (GL rows from the bottom), narrowed to the rows that show.
  const auto x = static_cast<GLint>(viewport.x), w = static_cast<GLsizei>(viewport.width);
  const auto y0 = static_cast<GLint>(static_cast<float>(height()) - viewport.y - viewport.height);
  const GLint y1 = y0 + static_cast<GLint>(viewport.height);
  const GLint lo = std::max(y0, hiddenRows_.bottom), hi = std::min(y1, height() - hiddenRows_.top);
  glScissor(x, lo, w, std::max(hi - lo, 0));
}

void GlRenderer::freeTarget(GpuTexture& t) {
  glDeleteTextures(1, &t.tex);
  if (t.ownDepth) glDeleteRenderbuffers(1, &t.depth);
  glDeleteFramebuffers(1, &t.fbo);
}

void GlRenderer::freeSceneTarget() {
  glDeleteFramebuffers(1, &scene_.fbo);
  if (scene_.ownDepth) glDeleteRenderbuffers(1, &scene_.depth);
  glDeleteTextures(1, &scene_.tex);
  scene_ = {};
}

namespace {
GLuint makeDepth(int w, int h) {
  GLuint rb = 0;
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  return rb;
}
void attachDepth(GLuint fbo, GLuint depth) {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
}
}  // namespace

uint32_t GlRenderer::sharedDepth(int w, int h) {
  if (sharedDepth_ != 0 && w <= sharedDepthWidth_ && h <= sharedDepthHeight_) return sharedDepth_;
  // Attachments of different sizes make a framebuffer as big as their overlap, so one
  // buffer the size of the biggest serves all.
  sharedDepthWidth_ = std::max(w, sharedDepthWidth_);
  sharedDepthHeight_ = std::max(h, sharedDepthHeight_);
  const GLuint old = sharedDepth_;
  sharedDepth_ = makeDepth(sharedDepthWidth_, sharedDepthHeight_);
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  if (scene_.fbo != 0 && !scene_.ownDepth) attachDepth(scene_.fbo, scene_.depth = sharedDepth_);
  for (auto& [p, t] : targets_)
    if (t.fbo != 0 && !t.ownDepth) attachDepth(t.fbo, t.depth = sharedDepth_);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
  glDeleteRenderbuffers(1, &old);
  return sharedDepth_;
}

void GlRenderer::keepOwnDepth(uint32_t fbo, uint32_t& depth, bool& own, int w, int h) {
  if (own || fbo == 0) return;
  depth = makeDepth(w, h);
  own = true;
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  attachDepth(fbo, depth);
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
}

void GlRenderer::drawPass(World& world, const CameraPass& pass) {
  int surfaceHeight = height();
  if (pass.target) {
    GpuTexture* t = targetFor(pass.target);
    if (!t) return;
    glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
    surfaceHeight = t->height;
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, intoScene_ ? scene_.fbo : 0);
  }
  setViewport(pass.viewport, surfaceHeight);
  if (!pass.target) scissorHiddenRows(pass.viewport);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  switch (pass.camera->clearFlags) {
    case ClearFlags::Color: {
      const Color c = pass.camera->backgroundColor;
      glClearColor(c.r, c.g, c.b, c.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    }
    case ClearFlags::DepthOnly:
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case ClearFlags::Nothing:
      break;
  }
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  const Light* light = mainLight(world);
  for (const DrawItem& it : pass.items) {
    if (it.kind == DrawItem::Kind::Mesh) {
      drawMesh(pass, it, light);
    } else {
      drawLoose(pass, it, light);
    }
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void GlRenderer::drawMesh(const CameraPass& pass, const DrawItem& item, const Light* light) {
  const Material& mat = item.material ? *item.material : *defaultMaterial_;
  const ShaderInfo& sh = mat.shaderInfo();
  const std::string& id = mat.shader();
  const MeshLook look = id == "unlit"  ? MeshLook::Unlit
                        : id == "xray" ? MeshLook::Xray
                        : sh.lit       ? MeshLook::Lit
                                       : MeshLook::Unlit;
  GpuMesh& gm = meshFor(*item.mesh);
  GpuTexture* tex = textureFor(mat.mainTexture);
  const bool fog = settings.fog && settings.fogDensity > 0.0f;
  const GLuint p = meshProgram(static_cast<int>(look), tex != nullptr, fog);
  if (p == 0) return;
  glUseProgram(p);
  setMat4(p, "uModel", item.model);
  setMat4(p, "uViewProj", pass.projection * pass.view);
  const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(item.model)));
  glUniformMatrix3fv(loc(p, "uNormalMat"), 1, GL_FALSE, glm::value_ptr(nm));
  setFloat(p, "uOutlineWidth", 0.0f);
  const Color color = mat.getColor("_Color");
  setColor(p, "uColor", color);
  setColor(p, "uColor1", mat.getColor("_Color1"));
  setColor(p, "uColor2", mat.getColor("_Color2"));
  setColor(p, "uColor3", mat.getColor("_Color3"));
  setFloat(p, "uPalette", mat.getFloat("_Palette"));
  setVec3(p, "uColorLin", linear(Vec3(color)));
  setVec3(p, "uEmissionLin", linear(Vec3(mat.getColor("_EmissionColor"))));
  setVec3(p, "uRimLin", linear(Vec3(mat.getColor("_RimColor"))));
  setFloat(p, "uRimPower", std::max(mat.getFloat("_RimPower"), 0.01f));
  setVec3(p, "uEye", pass.eye);
  const Vec3 ld = light ? glm::normalize(light->direction()) : glm::normalize(Vec3(0.3f, -1, 0.5f));
  const Color lc = light ? light->color * light->intensity : Color(0.0f);
  setVec3(p, "uLightDir", ld);
  setVec3(p, "uLightLin", linear(Vec3(lc)));
  setVec3(p, "uSkyLin", linear(Vec3(settings.ambientSky)));
  setVec3(p, "uGroundLin", linear(Vec3(settings.ambientGround)));
  setVec3(p, "uFogLin", linear(Vec3(settings.fogColor)));
  setVec3(p, "uFog",
          Vec3(settings.fogStart, settings.fogEnd, settings.fog ? settings.fogDensity : 0.0f));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, tex ? tex->tex : whiteTex_);
  glUniform1i(loc(p, "uTex"), 0);
  // CPU images store their top row first while mesh uvs start at the bottom.
  setFloat(p, "uFlipV", (tex && !mat.mainTexture->renderTarget) ? 1.0f : 0.0f);

  setBlend(sh.blend);
  glDepthMask(sh.depthWrite ? GL_TRUE : GL_FALSE);
  // Camera space is mirrored against GL's (x right while looking along +z), so a
  // front face winds clockwise on screen; a mirroring model matrix swaps it back.
  const bool mirrored = glm::determinant(glm::mat3(item.model)) < 0.0f;
  glFrontFace(mirrored ? GL_CCW : GL_CW);
  if (sh.blend == BlendMode::Additive) glDisable(GL_CULL_FACE);
  glBindVertexArray(gm.vao);
  const auto count = static_cast<GLsizei>(item.submesh.indexCount);
  const void* first =
      reinterpret_cast<const void*>(static_cast<size_t>(item.submesh.firstIndex) * 4);
  glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, first);

  const float outline = look == MeshLook::Lit ? mat.getFloat("_Outline") : 0.0f;
  const GLuint flat =
      outline > 0.0f ? meshProgram(static_cast<int>(MeshLook::Flat), false, false) : 0;
  if (flat != 0) {
    // Inverted hull: back faces pushed out along the normals, in a flat colour.
    glUseProgram(flat);
    setMat4(flat, "uModel", item.model);
    setMat4(flat, "uViewProj", pass.projection * pass.view);
    glUniformMatrix3fv(loc(flat, "uNormalMat"), 1, GL_FALSE, glm::value_ptr(nm));
    setColor(flat, "uColor", mat.getColor("_OutlineColor"));
    setFloat(flat, "uOutlineWidth", outline * 0.02f);
    glCullFace(GL_FRONT);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, first);
    glCullFace(GL_BACK);
  }
  glEnable(GL_CULL_FACE);
}

void GlRenderer::drawMeshParticles(const CameraPass& pass, const ParticleSystem& ps,
                                   const Light* light) {
  // Each particle is the mesh scaled by its size, tinted by its colour.
  auto tinted =
      ps.material ? ps.material->instantiate() : std::make_shared<Material>("particle mesh", "lit");
  const Color tint = tinted->color();
  DrawItem it;
  it.kind = DrawItem::Kind::Mesh;
  it.mesh = ps.renderMesh.get();
  it.material = tinted.get();
  for (size_t s = 0; s < ps.renderMesh->submeshCount(); ++s) {
    it.submesh = ps.renderMesh->submesh(s);
    for (const Particle& p : ps.particles()) {
      it.model = glm::translate(Mat4(1.0f), ps.worldPosition(p)) *
                 glm::mat4_cast(ps.transform().rotation()) *
                 glm::scale(Mat4(1.0f), Vec3(ps.currentSize(p)));
      tinted->setColor(tint * ps.currentColor(p));
      drawMesh(pass, it, light);
    }
  }
}

void GlRenderer::drawLoose(const CameraPass& pass, const DrawItem& item, const Light* light) {
  std::vector<ColoredVertex> verts;
  const Material* mat = item.material;
  bool spot = false;
  bool defaultAdditive = false;
  if (auto* lr = dynamic_cast<LineRenderer*>(item.component)) {
    verts = buildRibbon(lr->worldPositions(), lr->startWidth, lr->endWidth, lr->startColor,
                        lr->endColor, pass.eye);
  } else if (auto* tr = dynamic_cast<TrailRenderer*>(item.component)) {
    // Oldest first in drawPoints(); the head (start colour and width) is the last point.
    auto pts = tr->drawPoints();
    std::reverse(pts.begin(), pts.end());
    verts = buildRibbon(pts, tr->startWidth, tr->endWidth, tr->startColor, tr->endColor, pass.eye);
  } else if (auto* ps = dynamic_cast<ParticleSystem*>(item.component)) {
    if (ps->renderMesh) {
      drawMeshParticles(pass, *ps, light);
      return;
    }
    const glm::mat3 camRot = glm::transpose(glm::mat3(pass.view));
    verts = buildParticleQuads(*ps, camRot[0], camRot[1]);
    spot = !(mat && mat->mainTexture);
    defaultAdditive = mat == nullptr;
  }
  if (verts.empty()) return;
  const GLuint p = looseProgram_;
  glUseProgram(p);
  setMat4(p, "uViewProj", pass.projection * pass.view);
  setColor(p, "uColor", mat ? mat->getColor("_Color") : Color(1.0f));
  setFloat(p, "uSpot", spot ? 1.0f : 0.0f);
  BlendMode blend = mat ? mat->shaderInfo().blend : BlendMode::Alpha;
  if (defaultAdditive) blend = BlendMode::Additive;
  if (blend == BlendMode::Opaque) blend = BlendMode::Alpha;  // ribbons fade at their ends
  setFloat(p, "uAdditive", blend == BlendMode::Additive ? 1.0f : 0.0f);
  setBlend(blend);
  glActiveTexture(GL_TEXTURE0);
  GpuTexture* tex = mat ? textureFor(mat->mainTexture) : nullptr;
  glBindTexture(GL_TEXTURE_2D, tex ? tex->tex : whiteTex_);
  glUniform1i(loc(p, "uTex"), 0);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(looseVao_);
  glBindBuffer(GL_ARRAY_BUFFER, looseVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(ColoredVertex)),
               verts.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
}

void GlRenderer::drawOverlay() {
  const DrawList2D& list = overlay();
  if (list.quads.empty()) return;
  setViewport({0, 0, static_cast<float>(width()), static_cast<float>(height())}, height());
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  setBlend(BlendMode::Alpha);
  // The list is laid out for its own canvas size; stretch it over the drawable.
  const Vec2 canvas = (list.size.x > 0 && list.size.y > 0)
                          ? list.size
                          : Vec2(static_cast<float>(width()), static_cast<float>(height()));
  const GLuint flat = overlayFlatProgram_;
  glUseProgram(flat);
  glUniform2f(loc(flat, "uScreen"), canvas.x, canvas.y);
  const GLuint p = overlayProgram_;
  glUseProgram(p);
  GLuint inUse = p;
  glUniform2f(loc(p, "uScreen"), canvas.x, canvas.y);
  glUniform1i(loc(p, "uTex"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(overlayVao_);
  glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);

  std::vector<float> batch;
  const Texture* batchTex = nullptr;
  bool batchCoverage = false;
  auto flush = [&](const std::shared_ptr<Texture>& tex) {
    if (batch.empty()) return;
    GpuTexture* g = textureFor(tex);
    const GLuint want = g ? p : flat;
    if (want != inUse) glUseProgram(inUse = want);
    if (want == p) {
      glBindTexture(GL_TEXTURE_2D, g ? g->tex : whiteTex_);
      setFloat(p, "uCoverage", batchCoverage ? 1.0f : 0.0f);
      setFloat(p, "uFlipV", (g && tex->renderTarget) ? 1.0f : 0.0f);
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.size() * sizeof(float)),
                 batch.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch.size() / 8));
    batch.clear();
  };
  std::shared_ptr<Texture> current;
  for (const Quad2D& q : list.quads) {
    if (!batch.empty() && (q.texture.get() != batchTex || q.alphaIsCoverage != batchCoverage))
      flush(current);
    current = q.texture;
    batchTex = q.texture.get();
    batchCoverage = q.alphaIsCoverage;
    for (int k : {0, 1, 2, 0, 2, 3})
      batch.insert(batch.end(), {q.p[k].x, q.p[k].y, q.uv[k].x, q.uv[k].y, q.color.r, q.color.g,
                                 q.color.b, q.color.a});
  }
  flush(current);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
}

void GlRenderer::collectGarbage() {
  // Not drawn for ten seconds or so at 60 frames per second: free the GPU copy.
  const int64_t old = frame_ - 600;
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (it->second.lastUsed < old) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ebo);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.owner.expired() || it->second.lastUsed < old) {
      glDeleteTextures(1, &it->second.tex);
      if (auto t = it->second.owner.lock()) t->gpuHandle = 0;
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = targets_.begin(); it != targets_.end();) {
    if (it->second.owner.expired()) {
      freeTarget(it->second);
      it = targets_.erase(it);
    } else {
      ++it;
    }
  }
}

std::vector<uint8_t> GlRenderer::readPixels() {
  std::vector<uint8_t> px;
  if (!drewFrame_) return px;
  const int w = width(), h = height();
  px.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  // A multisampled back buffer is resolved into a plain one first, which reads the
  // same whether the context has samples or not.
  GLuint fbo = 0, rb = 0;
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glDisable(GL_SCISSOR_TEST);
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteRenderbuffers(1, &rb);
  glDeleteFramebuffers(1, &fbo);
  flipRows(px, w, h);
  return px;
}

std::vector<uint8_t> GlRenderer::readTexture(const Texture& target) {
  std::vector<uint8_t> px;
  auto it = targets_.find(&target);
  if (it == targets_.end() || it->second.owner.expired()) return px;
  const GpuTexture& g = it->second;
  px.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height) * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, g.width, g.height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  flipRows(px, g.width, g.height);
  return px;
}

bool GlRenderer::screenshot(const std::string& path) {
  std::vector<uint8_t> px = readPixels();
  if (px.empty()) return false;
  // The picture is opaque; a stray alpha from blending must not punch holes in the file.
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  // Encoded in memory and written here: stb's own file writer ignores write and close
  // errors, so a full disk would pass for a saved picture.
  std::vector<uint8_t> png;
  auto append = [](void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
  };
  if (!stbi_write_png_to_func(append, &png, width(), height(), 4, px.data(), width() * 4)) {
    logWarning("Screenshot: could not encode {}", path);
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    logWarning("Screenshot: could not write {}: {}", path, std::strerror(errno));
    return false;
  }
  const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  const int writeErrno = errno;
  const bool closed = std::fclose(f) == 0;
  if (written && closed) return true;
  logWarning("Screenshot: could not write {}: {}", path,
             std::strerror(written ? errno : writeErrno));
  return false;
}

}  // namespace eng
