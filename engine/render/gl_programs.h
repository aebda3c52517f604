// The GL renderer's programs: the mesh shaders in their variants, the loose (lines,
// trails, particles) and overlay shaders, linking, and the uniform setters the passes
// share. Internal to eng_render_gl.
#pragma once

#include <epoxy/gl.h>

#include <cstddef>
#include <string>

#include "engine/core/math.h"

namespace eng::gl {

// Which mesh program draws a material: its look, whether it samples a texture,
// whether fog is on. Only lit meshes fog.
enum class MeshLook { Lit = 0, Unlit = 1, Xray = 2, Flat = 3 };

/// The slot of a variant in GlRenderer's program table (16 of them).
size_t meshVariant(MeshLook look, bool textured, bool fog);
/// Links the mesh program of a variant; 0 (logged) when the driver refuses it.
GLuint linkMesh(MeshLook look, bool textured, bool fog);
GLuint linkLoose();
/// `flat`: the overlay's untextured quads.
GLuint linkOverlay(bool flat);
/// Compiles and links a vertex and fragment shader body after the version line,
/// `defines` and the shared colour functions. 0 (logged) on failure.
GLuint link(const char* vs, const char* fs, const std::string& defines = {});

/// Forgets the uniform locations looked up so far (a new renderer may reuse names).
void clearUniformCache();
GLint loc(GLuint program, const char* name);
void setColor(GLuint p, const char* n, Color c);
void setVec3(GLuint p, const char* n, Vec3 v);
void setFloat(GLuint p, const char* n, float v);
void setMat4(GLuint p, const char* n, const Mat4& m);

// A designer's sRGB colour in linear light (exactly; the shaders use a close fit).
Vec3 linear(Vec3 c);

}  // namespace eng::gl
