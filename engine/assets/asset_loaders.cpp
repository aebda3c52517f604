// Asset loaders for the engine's asset types (see engine_types.h for the formats).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <fmt/format.h>

#include "engine/assets/doc_reader.h"
#include "engine/assets/engine_types.h"
#include "engine/assets/image_gen.h"
#include "engine/assets/sound_synth.h"
#include "engine/audio/audio.h"
#include "engine/content/library.h"
#include "engine/physics/collider.h"
#include "engine/platform/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/ui/graphic.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
// A PNG whose header claims a giant picture fails to load instead of taking gigabytes.
#define STBI_MAX_DIMENSIONS 4096
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace eng {

using assets_detail::DocReader;
using nlohmann::json;
namespace fs = std::filesystem;

// The PNG decoder refuses a side above the first number and generated pictures are clamped to the
// second. Raise or lower them together, so a texture obeys one limit whichever way it was made.
static_assert(STBI_MAX_DIMENSIONS == image_gen::kMaxPictureSize);

namespace {

// Without a slash find_last_of gives npos, and npos + 1 wraps round to 0, so the whole path comes
// back: "props/crate" gives "crate", and "crate" stays "crate".
std::string baseName(const std::string& path) {
  return path.substr(path.find_last_of('/') + 1);
}

// A probe for choosing between file types. The reason for a miss is dropped, so that looking for
// one extension in vain does not leave a message in the caller's error.
bool hasFile(ContentLibrary& lib, const std::string& path, std::string_view ext) {
  std::string ignored;
  return !lib.file(path, ext, &ignored).empty();
}

// Fails when the document is absent or of another kind; `error` then says which.
const Document* documentFor(ContentLibrary& lib, const std::string& path, const char* kind,
                            std::string& error) {
  return lib.documentOfKind(path, kind, &error);
}

// Last step of a loader that uses a DocReader: faults gather in the reader, and one at any point
// turns the result into null plus the message. Early exits pass nullptr only once r.ok() is false,
// and must then spell out T because it cannot be deduced from nullptr.
template <class T>
std::shared_ptr<T> finish(DocReader& r, std::shared_ptr<T> asset, std::string& error) {
  if (r.ok()) return asset;
  error = r.message();
  return nullptr;
}

// ---- Textures ---------------------------------------------------------------------

std::shared_ptr<Texture> loadPng(const fs::path& file, std::string& error) {
  int w = 0, h = 0, n = 0;
  // The final 4 makes stb deliver RGBA whatever the file holds; n receives the file's own channel
  // count and is not used.
  stbi_uc* pixels = stbi_load(file.string().c_str(), &w, &h, &n, 4);
  if (!pixels) {
    error = fmt::format("{}: {}", file.filename().string(), stbi_failure_reason());
    return nullptr;
  }
  auto t = std::make_shared<Texture>();
  t->width = w;
  t->height = h;
  // Widening w first makes the product a size_t. At the largest size that is 4096 * 4096 * 4 =
  // 67,108,864 bytes. The pixels are copied because stb's buffer has to go back through
  // stbi_image_free.
  t->rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
  stbi_image_free(pixels);
  // Read again should the GPU copy be freed after the CPU one was let go.
  t->remake = [file](Texture& self) {
    // The file may have been deleted or replaced since the first load. A picture of another size
    // is refused, since width and height were fixed then and the pixel array must go on matching
    // them; in that case rgba is left as it is.
    std::string why;
    auto fresh = loadPng(file, why);
    if (!fresh || fresh->width != self.width || fresh->height != self.height) {
      logWarning("Texture {} cannot be read again: {}", file.string(),
                 fresh ? "its size changed" : why);
      return;
    }
    // Only the pixels move over: self keeps its filter setting and its own remake, and the
    // temporary texture dies with the rest.
    self.rgba = std::move(fresh->rgba);
  };
  return t;
}

// A generated picture is made when first needed (drawn, or its pixels read), and can be
// made again: most of a game's pictures are never drawn in a given room, and one the GPU
// holds need not be kept on the CPU as well.
std::shared_ptr<Texture> lazyPicture(int w, int h, std::function<std::shared_ptr<Texture>()> make) {
  // Only the size is known at this point; rgba stays empty until remake runs. `make` must return a
  // picture, never null, because its result is dereferenced unchecked, and that picture should
  // have the size set here.
  auto t = std::make_shared<Texture>();
  t->width = std::clamp(w, 1, image_gen::kMaxPictureSize);
  t->height = std::clamp(h, 1, image_gen::kMaxPictureSize);
  t->remake = [make = std::move(make)](Texture& self) { self.rgba = std::move(make()->rgba); };
  return t;
}

std::shared_ptr<Texture> loadTexture(ContentLibrary& lib, const std::string& path,
                                     std::string& error) {
  // A JSON document wins over a PNG of the same path. With neither present the code goes on to
  // documentFor, which supplies the error.
  if (!hasFile(lib, path, ".json") && hasFile(lib, path, ".png"))
    return loadPng(lib.file(path, ".png"), error);
  const Document* doc = documentFor(lib, path, "Texture", error);
  if (!doc) return nullptr;
  DocReader r(*doc);
  const json& j = doc->json;
  r.checkKeys(j, "", {"width", "height", "renderTarget", "color", "linearFilter"});
  int w = 4, h = 4;
  bool target = false, linear = true;
  Color c{1.0f};
  r.read(j, "", "width", w);
  r.read(j, "", "height", h);
  r.read(j, "", "renderTarget", target);
  r.read(j, "", "linearFilter", linear);
  r.readColor(j, "", "color", c);
  // Checked before anything is built from the size. Passing an int as a float is harmless here:
  // whole numbers up to 4096 are exact, and rounding cannot bring a larger one back under the
  // limit.
  r.range("", "width", static_cast<float>(w), 1, image_gen::kMaxPictureSize);
  r.range("", "height", static_cast<float>(h), 1, image_gen::kMaxPictureSize);
  if (!r.ok()) return finish<Texture>(r, nullptr, error);
  std::shared_ptr<Texture> t =
      target ? std::make_shared<Texture>()
             : lazyPicture(w, h, [w, h, c] { return image_gen::solid(w, h, c); });
  // Needed for a render target, which starts as a bare Texture and gets neither pixels nor a
  // remake here. For a plain colour it repeats what lazyPicture set, as the range check has
  // already passed.
  t->width = w;
  t->height = h;
  t->renderTarget = target;
  t->linearFilter = linear;
  return t;
}

// ---- Sprites ----------------------------------------------------------------------

std::shared_ptr<Sprite> loadSprite(ContentLibrary& lib, const std::string& path,
                                   std::string& error) {
  // Same precedence as for textures. A sprite made straight from a PNG takes its name from the
  // path and gets no border from this loader.
  if (!hasFile(lib, path, ".json") && hasFile(lib, path, ".png")) {
    auto t = loadPng(lib.file(path, ".png"), error);
    return t ? Sprite::fromTexture(t, baseName(path)) : nullptr;
  }
  const Document* doc = documentFor(lib, path, "Sprite", error);
  if (!doc) return nullptr;
  DocReader r(*doc);
  const json& j = doc->json;
  r.checkKeys(j, "",
              {"shape", "width", "height", "color", "radius", "thickness", "colorTop",
               "colorBottom", "border", "texture", "linearFilter", "mesh", "rotation", "outline",
               "outlineWidth", "points", "inner"});
  std::string shape = "solid";
  r.read(j, "", "shape", shape);
  int w = 64, h = 64;
  float radius = 16.0f, thickness = 0.0f;
  Color color{1.0f}, top{1.0f}, bottom{0.8f, 0.8f, 0.8f, 1.0f};
  // A negative x means that no border was given. Rounded rectangles then work one out below, and
  // for other shapes the sprite's own border is left alone at the end.
  Vec4 border{-1.0f};
  bool linear = true;
  r.read(j, "", "width", w);
  r.read(j, "", "height", h);
  // Whether the key was present matters as well as its value: a rounded rectangle falls back on
  // 16, but a gradient has square corners unless the document asks for a radius.
  const bool hasRadius = r.read(j, "", "radius", radius);
  r.read(j, "", "thickness", thickness);
  r.readColor(j, "", "color", color);
  r.readColor(j, "", "colorTop", top);
  r.readColor(j, "", "colorBottom", bottom);
  r.readColor(j, "", "border", border);
  r.read(j, "", "linearFilter", linear);
  r.range("", "width", static_cast<float>(w), 1, image_gen::kMaxPictureSize);
  r.range("", "height", static_cast<float>(h), 1, image_gen::kMaxPictureSize);
  r.range("", "radius", radius, 0, 2048);
  r.range("", "thickness", thickness, 0, 2048);
  // A size out of range is reported, never drawn: a negative or huge one would not fit.
  if (!r.ok()) return finish<Sprite>(r, nullptr, error);
  std::shared_ptr<Texture> t;
  std::string texPath;
  // A texture path takes precedence over the shape: the shape name, size and colours read above
  // then have no part in the picture.
  if (r.read(j, "", "texture", texPath)) {
    std::string why;
    t = lib.load<Texture>(texPath, &why);
    if (!t) r.fail("/texture", fmt::format("texture '{}' cannot be loaded: {}", texPath, why));
  } else if (shape == "solid") {
    // The makers capture by value because they run long after this function has returned, possibly
    // more than once.
    t = lazyPicture(w, h, [=] { return image_gen::solid(w, h, color); });
  } else if (shape == "roundedRect") {
    t = lazyPicture(w, h, [=] { return image_gen::roundedRect(w, h, radius, thickness, color); });
    // The default border clears the rounded corner by 2 pixels but stops at half the shorter side,
    // so that opposite borders cannot overlap. Radius 16 on 64x64 gives min(18, 32) = 18; on 20x20
    // it gives min(18, 10) = 10.
    if (border.x < 0.0f) border = Vec4(std::min(radius + 2.0f, std::min(w, h) * 0.5f));
  } else if (shape == "circle") {
    // Corners of half the shorter side: 64x64 gets radius 32, a full circle, while 64x32 gets 16
    // and keeps straight runs along its long sides. Any radius in the document is passed over.
    const float round = std::min(w, h) * 0.5f;
    t = lazyPicture(w, h, [=] { return image_gen::roundedRect(w, h, round, 0.0f, color); });
  } else if (shape == "ring") {
    // A thickness of 0 is what the circle above passes for its filled disc, so a ring without one
    // takes 4 instead.
    const float round = std::min(w, h) * 0.5f, frame = thickness > 0 ? thickness : 4.0f;
    t = lazyPicture(w, h, [=] { return image_gen::roundedRect(w, h, round, frame, color); });
  } else if (shape == "gradient") {
    // Square unless a corner radius is given.
    const float round = hasRadius ? radius : 0.0f;
    t = lazyPicture(w, h, [=] { return image_gen::verticalGradient(w, h, top, bottom, round); });
  } else if (shape == "star") {
    int points = 5;
    float inner = 0.5f;
    r.read(j, "", "points", points);
    r.read(j, "", "inner", inner);
    r.range("", "points", static_cast<float>(points), 3, 64);
    r.range("", "inner", inner, 0.05f, 1.0f);
    // With bad values t stays null, which is fine because the r.ok() check after the last branch
    // returns before t is used.
    if (r.ok()) t = lazyPicture(w, h, [=] { return image_gen::star(w, h, points, inner, color); });
  } else if (shape == "mesh") {
    std::string meshPath;
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Color outline{0.1f, 0.07f, 0.2f, 1.0f};
    float outlineWidth = 3.0f;
    r.read(j, "", "rotation", rotation);
    r.readColor(j, "", "outline", outline);
    r.read(j, "", "outlineWidth", outlineWidth);
    r.range("", "outlineWidth", outlineWidth, 0, 64);
    if (!r.read(j, "", "mesh", meshPath)) {
      r.fail("/mesh", "a mesh picture needs the mesh's resource path");
    } else {
      // The mesh is built when the picture is first made, not here: a roster's worth of
      // portraits is loaded with the panels that show them, and most are never drawn.
      std::string why;
      // The cheap lookup of a JSON file comes first, and the mesh is loaded only without one,
      // which lets meshes registered in code through too. Wrong contents in a JSON mesh therefore
      // show up only when the picture is made.
      if (lib.file(meshPath, ".json", &why).empty() && !lib.load<Mesh>(meshPath, &why))
        r.fail("/mesh", fmt::format("mesh '{}' cannot be loaded: {}", meshPath, why));
      else if (r.ok())
        t = lazyPicture(w, h, [=, library = lib.handle()] {
          std::shared_ptr<Mesh> mesh;
          std::string fault;
          // The picture may outlive the content library, so it holds a handle that must be locked
          // on each use rather than a reference to lib. If the lock fails, no load is tried and
          // fault stays empty, which is how the log line tells the two cases apart.
          if (auto live = library.lock()) mesh = (*live)->load<Mesh>(meshPath, &fault);
          if (!mesh) {
            logLine("the picture of mesh '{}' is left blank: {}", meshPath,
                    fault.empty() ? "its content library is gone" : fault);
            // A transparent picture of the same size instead of null, because lazyPicture moves
            // the pixels out of whatever it is given.
            return image_gen::solid(w, h, Color(0.0f));
          }
          return image_gen::meshPicture(*mesh, rotation, w, h, outline, outlineWidth);
        });
    }
  } else {
    r.fail(
        "/shape",
        fmt::format("expected solid, roundedRect, circle, ring, gradient, star or mesh, found '{}'",
                    shape));
  }
  // Has to stay ahead of the next line: the branches that report a fault can leave t null.
  if (!r.ok()) return finish<Sprite>(r, nullptr, error);
  t->linearFilter = linear;
  auto s = Sprite::fromTexture(t, baseName(path));
  if (border.x >= 0.0f) s->border = border;
  return s;
}

// ---- Materials --------------------------------------------------------------------

std::shared_ptr<Material> loadMaterial(ContentLibrary& lib, const std::string& path,
                                       std::string& error) {
  // A material registered in code is used only where no JSON document has the same path, so
  // content can replace it.
  if (!hasFile(lib, path, ".json"))
    if (auto m = MaterialRegistry::global().find(path)) return m;
  const Document* doc = documentFor(lib, path, "Material", error);
  if (!doc) return nullptr;
  DocReader r(*doc);
  const json& j = doc->json;
  r.checkKeys(j, "", {"shader", "colors", "floats", "renderQueue", "texture", "base"});
  auto m = std::make_shared<Material>(baseName(path));
  std::string base;
  // The base goes in first and the document's own keys are applied over it; moving this block down
  // would let the base overwrite them.
  if (r.read(j, "", "base", base)) {
    std::string why;
    // A material naming itself as base is caught before the load, which would otherwise start
    // again on this same path. The message below repeats the test, since `why` is empty in that
    // case.
    auto b = base == path ? nullptr : lib.load<Material>(base, &why);
    if (!b) {
      r.fail("/base", fmt::format("base material '{}' cannot be loaded: {}", base,
                                  base == path ? "it is this material" : why));
    } else {
      m->setShader(b->shader());
      m->copyPropertiesFromMaterial(*b);
    }
  }
  std::string shader = m->shader();
  if (r.read(j, "", "shader", shader)) {
    if (!findShader(shader))
      r.fail("/shader",
             fmt::format("unknown shader '{}'; known: {}", shader, fmt::join(shaderIds(), ", ")));
    else
      m->setShader(shader);
  }
  if (auto c = j.find("colors"); c != j.end()) {
    if (!c->is_object()) r.fail("/colors", "expected an object of property -> colour");
    // The object test is repeated in the loop condition because the failure above does not leave
    // the block, and nlohmann's it.key() throws for anything but an object. The floats loop does
    // the same.
    for (auto it = c->begin(); c->is_object() && it != c->end(); ++it) {
      Color v{1.0f};
      // An unreadable colour is skipped while the loop carries on, so one pass looks at the
      // remaining entries too; finish still rejects the material.
      if (r.readColor(*c, "/colors", it.key().c_str(), v)) m->setColor(it.key(), v);
    }
  }
  if (auto f = j.find("floats"); f != j.end()) {
    if (!f->is_object()) r.fail("/floats", "expected an object of property -> number");
    for (auto it = f->begin(); f->is_object() && it != f->end(); ++it) {
      float v = 0.0f;
      if (r.read(*f, "/floats", it.key().c_str(), v)) m->setFloat(it.key(), v);
    }
  }
  // Read straight into the field, so without the key the value the material already has stands.
  r.read(j, "", "renderQueue", m->renderQueue);
  std::string tex;
  if (r.read(j, "", "texture", tex)) {
    std::string why;
    m->mainTexture = lib.load<Texture>(tex, &why);
    if (!m->mainTexture)
      r.fail("/texture", fmt::format("texture '{}' cannot be loaded: {}", tex, why));
  }
  return finish(r, m, error);
}

// ---- Meshes -----------------------------------------------------------------------

// A compound mesh's limit: a million flat-shaded vertices is some 50 MB, far beyond
// any prop in the game (the largest has a few thousand).
constexpr size_t kMaxMeshVertices = 1'000'000;

// Makes every triangle of a convex solid face away from `centre`.
void faceOutwards(Mesh& m, Vec3 centre) {
  // The normal is compared with the direction from `centre` to the triangle's middle; when they
  // oppose, swapping two indices turns the triangle round. `centre` must lie strictly inside the
  // solid. A triangle without area has a zero normal and is left alone. Writing t + 2 < size also
  // copes with an empty list, where size - 2 would wrap.
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
         c = m.positions[m.indices[t + 2]];
    Vec3 n = glm::cross(b - a, c - a);
    if (glm::dot(n, (a + b + c) / 3.0f - centre) < 0.0f)
      std::swap(m.indices[t + 1], m.indices[t + 2]);
  }
}

// A ramp: full-width bottom, a vertical face at +x, the slope rising from -x to +x.
Mesh makeWedge(Vec3 size) {
  Vec3 h = size * 0.5f;
  Mesh m;
  // Corners 0 to 2 are the triangle at -z and 3 to 5 the same triangle at +z, so corner i faces
  // corner i + 3.
  const Vec3 p[6] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z},
                     {-h.x, -h.y, h.z},  {h.x, -h.y, h.z},  {h.x, h.y, h.z}};
  // The winding in this table need not be consistent, as faceOutwards settles it.
  const uint32_t tris[] = {0, 1, 2, 3, 5, 4,   // front and back
                           0, 3, 4, 0, 4, 1,   // bottom
                           1, 4, 5, 1, 5, 2,   // vertical end
                           0, 2, 5, 0, 5, 3};  // slope
  for (Vec3 v : p) m.positions.push_back(v);
  m.indices.assign(std::begin(tris), std::end(tris));
  // The origin will not do as the inner point: the slope passes through it, so the test for the
  // slope's triangles would come to 0. This is about the centroid of the cross-section; for size 2
  // it is (0.33, -0.33, 0).
  faceOutwards(m, Vec3(h.x * 0.33f, -h.y * 0.33f, 0.0f));
  m.makeFlat();
  m.completeAttributes();
  return m;
}

// A capped cylinder along y whose top radius may differ (a cone when 0).
Mesh makeFrustum(float radius, float radiusTop, float height, int segments) {
  segments = std::clamp(segments, kMinMeshSegments, kMaxMeshSegments);
  Mesh m;
  const float hh = height * 0.5f;
  // Vertex layout: 0 and 1 are the centres of the bottom and top caps, then each segment i adds
  // its bottom rim point at 2 + 2i and its top one at 3 + 2i.
  m.positions.push_back({0.0f, -hh, 0.0f});
  m.positions.push_back({0.0f, hh, 0.0f});
  for (int i = 0; i < segments; ++i) {
    float a = 6.28318530718f * static_cast<float>(i) / static_cast<float>(segments);
    m.positions.push_back({std::cos(a) * radius, -hh, std::sin(a) * radius});
    m.positions.push_back({std::cos(a) * radiusTop, hh, std::sin(a) * radiusTop});
  }
  for (int i = 0; i < segments; ++i) {
    uint32_t b0 = 2 + 2 * i, t0 = b0 + 1;
    // The modulo joins the last segment to the first: with 12 segments, i = 11 has b0 = 24 and t0
    // = 25, and b1 wraps to 2.
    uint32_t b1 = 2 + 2 * ((i + 1) % segments), t1 = b1 + 1;
    // One triangle for each cap and two for the side, so 12 segments make 48 triangles from 26
    // points.
    m.indices.insert(m.indices.end(), {0, b0, b1, 1, t1, t0, b0, t0, t1, b0, t1, b1});
  }
  // Degenerate side triangles of a cone are harmless; keep them out of the winding test.
  faceOutwards(m, Vec3(0.0f));
  m.makeFlat();
  m.completeAttributes();
  return m;
}

// Fills `out` from a named shape or a copy of another mesh. `p` is the JSON path put before key
// names in messages, empty for the document itself. A false return means that the reader already
// holds a fault, so callers need not report one.
bool buildShape(ContentLibrary& lib, DocReader& r, const json& j, const std::string& p, Mesh& out) {
  std::string shape, ref;
  bool hasShape = r.read(j, p, "shape", shape);
  bool hasRef = r.read(j, p, "mesh", ref);
  // Equal flags mean both keys or neither.
  if (hasShape == hasRef) {
    r.fail(p, "expected exactly one of \"shape\" or \"mesh\"");
    return false;
  }
  if (hasRef) {
    std::string why;
    auto m = lib.load<Mesh>(ref, &why);
    if (!m) {
      r.fail(DocReader::at(p, "mesh"), fmt::format("mesh '{}' cannot be loaded: {}", ref, why));
      return false;
    }
    // A copy, because the caller goes on to recolour and complete the result, which must not touch
    // the mesh the library handed out.
    out = *m;
    return true;
  }
  Vec3 size{1.0f};
  // A negative radiusTop stands for "not given" and leads to a plain cylinder; 0 is a real value
  // and makes a cone.
  float radius = 0.5f, height = 2.0f, radiusTop = -1.0f;
  int segments = 12, rings = 8, cells = 1;
  r.read(j, p, "radius", radius);
  r.read(j, p, "height", height);
  r.read(j, p, "segments", segments);
  // These three ranges are checked for each named shape, even one that ignores the value: a box
  // with a radius of 0 is refused.
  r.range(p, "segments", static_cast<float>(segments), kMinMeshSegments, kMaxMeshSegments);
  r.range(p, "radius", radius, 0.0001f, 1000.0f);
  r.range(p, "height", height, 0.0f, 1000.0f);
  if (shape == "box") {
    r.read(j, p, "size", size);
    out = makeBox(size);
  } else if (shape == "wedge") {
    r.read(j, p, "size", size);
    out = makeWedge(size);
  } else if (shape == "sphere") {
    r.read(j, p, "rings", rings);
    r.range(p, "rings", static_cast<float>(rings), kMinMeshRings, kMaxMeshRings);
    // Checked before building, so that an excessive count is reported rather than turned into
    // vertices.
    if (!r.ok()) return false;
    out = makeSphere(radius, segments, rings);
  } else if (shape == "capsule") {
    if (!r.ok()) return false;
    // The height includes both round ends. The default height of 2 suits the default radius of
    // 0.5, but a radius of 1.5 given alone fails, since 2 < 3.
    if (height < 2.0f * radius) {
      r.fail(DocReader::at(p, "height"), "a capsule's height must be at least twice its radius");
      return false;
    }
    out = makeCapsule(radius, height, segments);
  } else if (shape == "cylinder") {
    r.read(j, p, "radiusTop", radiusTop);
    if (!r.ok()) return false;
    out = radiusTop < 0.0f ? makeCylinder(radius, height, segments)
                           : makeFrustum(radius, radiusTop, height, segments);
  } else if (shape == "plane") {
    // Planes and quads take a size of two numbers, where boxes and wedges take three, hence the
    // separate variable.
    Vec2 s{10.0f};
    r.read(j, p, "size", s);
    r.read(j, p, "cells", cells);
    r.range(p, "cells", static_cast<float>(cells), 1, kMaxPlaneCells);
    if (!r.ok()) return false;
    out = makePlane(s, cells);
  } else if (shape == "quad") {
    Vec2 s{1.0f};
    r.read(j, p, "size", s);
    out = makeQuad(s);
  } else {
    r.fail(DocReader::at(p, "shape"),
           fmt::format("expected box, wedge, sphere, capsule, cylinder, plane or quad, found '{}'",
                       shape));
    return false;
  }
  // The reader is shared by the whole document, so after a fault in one part a later named shape
  // returns false as well, though its keys are still checked.
  return r.ok();
}

std::shared_ptr<Mesh> loadMesh(ContentLibrary& lib, const std::string& path, std::string& error) {
  if (!hasFile(lib, path, ".json"))
    if (auto m = MeshRegistry::global().find(path)) return m;
  const Document* doc = documentFor(lib, path, "Mesh", error);
  if (!doc) return nullptr;
  DocReader r(*doc);
  const json& j = doc->json;
  auto mesh = std::make_shared<Mesh>();
  if (auto parts = j.find("parts"); parts != j.end()) {
    r.checkKeys(j, "", {"parts"});
    if (!parts->is_array() || parts->empty()) {
      r.fail("/parts", "expected a non-empty list of parts");
      return finish<Mesh>(r, nullptr, error);
    }
    // Parts grouped by submesh index, each group appended as one submesh.
    std::map<int, Mesh> groups;
    // Running total over the parts of this document, compared with kMaxMeshVertices after each
    // one.
    size_t vertices = 0;
    for (size_t i = 0; i < parts->size(); ++i) {
      const json& pj = (*parts)[i];
      std::string p = "/parts/" + std::to_string(i);
      r.checkKeys(pj, p,
                  {"shape", "mesh", "size", "radius", "height", "radiusTop", "segments", "rings",
                   "cells", "position", "rotation", "scale", "color", "submesh"});
      Mesh part;
      // A bad part is skipped rather than ending the loop, so faults in later parts can be found
      // in the same pass. The object test comes first because buildShape looks up keys.
      if (!pj.is_object() || !buildShape(lib, r, pj, p, part)) continue;
      Vec3 pos{0.0f}, scale{1.0f};
      Quat rot = quatIdentity();
      Color c{1.0f};
      int sub = 0;
      r.read(pj, p, "position", pos);
      r.read(pj, p, "rotation", rot);
      r.read(pj, p, "scale", scale);
      r.read(pj, p, "submesh", sub);
      r.range(p, "submesh", static_cast<float>(sub), 0, 63);
      if (r.readColor(pj, p, "color", c)) part.setColor(c);
      part.completeAttributes();
      // The first part with a given index creates its group. The map keeps groups in ascending
      // order whatever the order of the parts, and both the gap check and the final appending rely
      // on that.
      Mesh& g = groups[sub];
      appendMesh(g, part, trs(pos, rot, scale));
      // Each part is bounded by its own ranges, but many of them still add up.
      vertices += part.vertexCount();
      // This one ends the loop instead of skipping, to stop the memory growing. The part is
      // already appended by now, so the total can pass the limit by one part at most.
      if (vertices > kMaxMeshVertices) {
        r.fail(p, fmt::format("the parts so far have {} vertices, more than a mesh may have ({})",
                              vertices, kMaxMeshVertices));
        break;
      }
    }
    if (!r.ok()) return finish<Mesh>(r, nullptr, error);
    int expected = 0;
    for (auto& [index, g] : groups) {
      // The increment happens as part of the test, so the message subtracts it again. With groups
      // 0 and 2, the second turn compares 2 with 1, expected becomes 2, and the message says that
      // 1 is missing.
      if (index != expected++) {
        r.fail("/parts", fmt::format("submesh indices must run 0, 1, 2... without gaps; {} is "
                                     "missing",
                                     expected - 1));
        break;
      }
      // The identity matrix, because each part was already placed by its own transform when it
      // joined its group.
      appendMesh(*mesh, g, Mat4(1.0f), groups.size() > 1);
    }
  } else {
    r.checkKeys(j, "",
                {"shape", "mesh", "size", "radius", "height", "radiusTop", "segments", "rings",
                 "cells", "color"});
    // The single-shape form has no position, rotation, scale or submesh; a mesh that needs those
    // has to use "parts".
    if (buildShape(lib, r, j, "", *mesh)) {
      Color c{1.0f};
      if (r.readColor(j, "", "color", c)) mesh->setColor(c);
    }
  }
  if (!r.ok()) return finish<Mesh>(r, nullptr, error);
  mesh->name = baseName(path);
  mesh->completeAttributes();
  // Built by appending, the arrays have up to twice the room they need, and a loaded
  // mesh lives as long as the content cache.
  mesh->positions.shrink_to_fit();
  mesh->normals.shrink_to_fit();
  mesh->uvs.shrink_to_fit();
  mesh->colors.shrink_to_fit();
  mesh->indices.shrink_to_fit();
  return mesh;
}

// ---- Surface materials and sounds --------------------------------------------------

std::shared_ptr<PhysicMaterial> loadPhysicMaterial(ContentLibrary& lib, const std::string& path,
                                                   std::string& error) {
  const Document* doc = documentFor(lib, path, "PhysicMaterial", error);
  if (!doc) return nullptr;
  DocReader r(*doc);
  const json& j = doc->json;
  r.checkKeys(j, "", {"friction", "bounciness"});
  auto m = std::make_shared<PhysicMaterial>();
  m->name = baseName(path);
  // Keys left out keep PhysicMaterial's own defaults, and the range checks below then run on
  // those.
  r.read(j, "", "friction", m->friction);
  r.read(j, "", "bounciness", m->bounciness);
  r.range("", "friction", m->friction, 0.0f, 10.0f);
  r.range("", "bounciness", m->bounciness, 0.0f, 1.0f);
  return finish(r, m, error);
}

std::shared_ptr<AudioClip> loadAudioClip(ContentLibrary& lib, const std::string& path,
                                         std::string& error) {
  // A WAV file is used only when no JSON document shares its path; a JSON one describes a sound to
  // synthesise. Both routes fill in the error themselves, so no DocReader or finish appears here.
  if (!hasFile(lib, path, ".json") && hasFile(lib, path, ".wav"))
    return AudioClip::loadWav(lib.file(path, ".wav").string(), &error);
  const Document* doc = documentFor(lib, path, "AudioClip", error);
  if (!doc) return nullptr;
  return synthesizeClip(*doc, error);
}

}  // namespace

void registerEngineAssetLoadersImpl(ContentLibrary& content) {
  // Each name matches the kind its loader asks documentFor for, so the two have to change
  // together. Sprites load textures and meshes, and materials load textures, through the library,
  // so complete the registration before loading anything.
  content.registerAssetType<Material>("Material", loadMaterial);
  content.registerAssetType<Mesh>("Mesh", loadMesh);
  content.registerAssetType<Texture>("Texture", loadTexture);
  content.registerAssetType<Sprite>("Sprite", loadSprite);
  content.registerAssetType<PhysicMaterial>("PhysicMaterial", loadPhysicMaterial);
  content.registerAssetType<AudioClip>("AudioClip", loadAudioClip);
}

}  // namespace eng
