// The engine-types glue on scratch content: every registered component and asset kind
// instantiates from one document, loader faults name file and place, and the layer
// table reaches the world and the physics matrix.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/engine_types.h"
#include "engine/assets/sound_synth.h"
#include "engine/audio/audio.h"
#include "engine/content/library.h"
#include "engine/content/template.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/puppet/puppet.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/graphic.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder under the system temp directory, named after the suite and the
// test, so tests running side by side never share files. The name comes from the running test, so
// one can only be made while a test is running, as the fixture below does.
class Scratch {
 public:
  Scratch() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            (std::string("bonecrux-assets-") + info->test_suite_name() + "." + info->name());
    // Clears what a run that ended before its destructor may have left behind; a folder that does
    // not exist is no error here.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~Scratch() { fs::remove_all(root_); }
  // Takes the path the way the library names assets, without extension: "M/Red" becomes M/Red.json
  // below the root. Parent folders are made as needed, and writing the same path again replaces
  // the file, which the mesh picture test relies on.
  void write(const std::string& path, const std::string& text, const char* ext = ".json") const {
    fs::path p = root_ / (path + ext);
    fs::create_directories(p.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before a load. Binary mode keeps PNG bytes as they are.
    std::ofstream(p, std::ios::binary) << text;
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

// "Skeleton" is paired with "*", so layer 12 collides with nothing, itself included; "UI" and
// "Room" switch off the single pair 5 and 8.
const char* kLayers = R"({"kind": "Layers",
  "layers": {"0": "Default", "5": "UI", "8": "Room", "9": "Player", "12": "Skeleton"},
  "ignoreCollisions": [["Skeleton", "*"], ["UI", "Room"]]})";

// Every test starts with a layer table on disk, a world that holds physics and a library on the
// scratch folder, but with no types registered: a test calls registerEngineTypes itself. Member
// order matters, as the library is built from the scratch root and is destroyed before the folder
// is removed.
class AssetsTest : public ::testing::Test {
 protected:
  AssetsTest() {
    // Must be on disk before a test calls registerEngineTypes, since that call alone is what puts
    // the layer names and ignored pairs into effect.
    scratch.write("Settings/Layers", kLayers);
    physics = world.emplace<Physics>();
  }
  // Loads something that has to fail and returns the reason. A load that succeeds is recorded as a
  // failure with its path, but the test goes on, so a table of cases reports every bad row in one
  // run.
  std::string loadError(std::type_index type, const std::string& path) {
    std::string why;
    EXPECT_EQ(lib.loadAsset(type, path, &why), nullptr) << path;
    return why;
  }

  Scratch scratch;
  World world;
  Physics* physics = nullptr;
  // Initialised after scratch because members are built in declaration order; moving it above
  // scratch would read a root that does not exist yet.
  ContentLibrary lib{scratch.root()};
};

TEST_F(AssetsTest, DocumentUsingEveryTypeInstantiates) {
  // The two colours use both accepted spellings, a hex string and a list of numbers.
  scratch.write("M/Red", R"({"kind": "Material", "shader": "lit",
    "colors": {"_Color": "#FF0000", "_EmissionColor": [0, 0, 0.5, 1]}, "floats": {"_Outline": 1}})");
  // Names only _Color; _Outline has to come through the base, which is checked further down.
  scratch.write("M/Pink", R"({"kind": "Material", "base": "M/Red",
    "colors": {"_Color": "#FF8080"}})");
  // The box and the sphere name no submesh and land in 0, the wedge and the cylinder ask for 1, so
  // the merged mesh has two submeshes. A top radius of 0 turns the cylinder into a cone. No
  // document called Sphere is written, so that part has to come from the built-in meshes.
  scratch.write("M/Crate", R"({"kind": "Mesh", "parts": [
    {"shape": "box", "size": [1, 1, 1], "color": "#AA7744"},
    {"shape": "wedge", "size": [1, 0.5, 1], "position": [0, 0.75, 0], "submesh": 1},
    {"shape": "cylinder", "radius": 0.2, "radiusTop": 0, "height": 0.5, "submesh": 1},
    {"mesh": "Sphere", "scale": [0.2, 0.2, 0.2], "position": [0, 1, 0]}]})");
  scratch.write("S/Panel", R"({"kind": "Sprite", "shape": "roundedRect", "width": 64,
    "height": 32, "radius": 12})");
  scratch.write("S/Dot", R"({"kind": "Sprite", "shape": "circle", "width": 16, "height": 16})");
  scratch.write("S/Star", R"({"kind": "Sprite", "shape": "star", "width": 64, "height": 64})");
  scratch.write("S/Sky", R"({"kind": "Sprite", "shape": "gradient", "width": 32, "height": 32,
    "radius": 16})");
  scratch.write("T/Shot", R"({"kind": "Texture", "renderTarget": true, "width": 256,
    "height": 128})");
  scratch.write("P/Bouncy", R"({"kind": "PhysicMaterial", "friction": 0.2, "bounciness": 0.8})");
  // The noise runs from 0 to 0.1 s and the sine from 0.02 to 0.22 s, so the clip lasts until the
  // later end, 0.22 s, and not the 0.3 s the durations add up to.
  scratch.write("A/Crack", R"({"kind": "AudioClip", "seed": 3, "layers": [
    {"wave": "noise", "duration": 0.1, "decay": 0.02, "lowpass": 2500},
    {"wave": "sine", "frequency": 200, "frequencyEnd": 60, "start": 0.02, "duration": 0.2}]})");
  // Adjacent raw strings join into one JSON text. Components without "fields" must work with their
  // defaults alone, and the four MeshCollider points span a tetrahedron, the smallest solid hull.
  // A new component type belongs in this document too, or nothing here instantiates it.
  scratch.write("Everything", R"({"layer": "Room", "children": [
    {"name": "mesh", "components": [
      {"type": "MeshRenderer", "fields": {"mesh": {"asset": "M/Crate"},
                                          "materials": [{"asset": "M/Red"}, {"asset": "M/Pink"}]}},
      {"type": "SkinnedMeshRenderer", "fields": {"mesh": {"asset": "Cube"}}},
      {"type": "LineRenderer"}, {"type": "TrailRenderer"}, {"type": "ParticleSystem"},
      {"type": "AudioSource", "fields": {"clip": {"asset": "A/Crack"}, "playOnAwake": false}}]},
    {"name": "cam", "components": [{"type": "Camera", "fields": {"targetTexture": {"asset": "T/Shot"}}},
                                   {"type": "Light"}]},
    {"name": "body", "components": [
      {"type": "Rigidbody", "fields": {"mass": 2}},
      {"type": "BoxCollider", "fields": {"material": {"asset": "P/Bouncy"}}},
      {"type": "SphereCollider"}, {"type": "CapsuleCollider"},
      {"type": "MeshCollider", "fields": {"points": [[0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]]}},
      {"type": "ConfigurableJoint"}, {"type": "HingeJoint"}]},)"
                              R"(
    {"name": "puppet", "components": [{"type": "PuppetMaster"}, {"type": "Animator"}]},)"
                              R"(
    {"name": "ui", "components": [{"type": "Canvas"}, {"type": "RectTransform"},
      {"type": "CanvasGroup"}, {"type": "RectMask"}, {"type": "EventTrigger"}], "children": [
      {"name": "img", "components": [{"type": "RectTransform"},
        {"type": "Image", "fields": {"sprite": {"asset": "S/Panel"}}}, {"type": "Shadow"}, {"type": "Outline"}]},
      {"name": "label", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
      {"name": "button", "components": [{"type": "RectTransform"}, {"type": "Button"}]},
      {"name": "toggle", "components": [{"type": "RectTransform"}, {"type": "Toggle"}, {"type": "ToggleGroup"}]},
      {"name": "slider", "components": [{"type": "RectTransform"}, {"type": "Slider"}]}]}]})");
  // Has to come before instantiate: it makes the type names known and applies the layer table
  // through which "Room" is resolved.
  registerEngineTypes(world, lib);
  ContentErrors errors;
  Object* root = lib.instantiate("Everything", world, nullptr, &errors);
  // Reports each error before the null check below ends the test, so a failing run shows the
  // reasons and not just a missing root.
  for (const ContentError& e : errors) ADD_FAILURE() << e.toString();
  ASSERT_NE(root, nullptr);
  // The document says "Room"; 8 is its index in the layer table.
  EXPECT_EQ(root->layer(), 8);

  auto* mr = root->find("mesh")->getComponent<MeshRenderer>();
  ASSERT_NE(mr, nullptr);
  ASSERT_NE(mr->mesh, nullptr);
  EXPECT_EQ(mr->mesh->submeshCount(), 2u);
  // An asset is named after the last part of its path, without the folder.
  EXPECT_EQ(mr->mesh->name, "Crate");
  ASSERT_EQ(mr->sharedMaterials.size(), 2u);
  // Six hex digits carry no alpha, which then counts as 1.
  EXPECT_EQ(mr->sharedMaterials[0]->color(), Color(1, 0, 0, 1));
  EXPECT_FLOAT_EQ(mr->sharedMaterials[0]->getFloat("_Outline"), 1.0f);
  // The variant keeps what it inherits and changes what it names.
  EXPECT_FLOAT_EQ(mr->sharedMaterials[1]->getFloat("_Outline"), 1.0f);
  // 0x80 is 128 of 255, about 0.502, so the variant's own colour has replaced the red of its base.
  EXPECT_NEAR(mr->sharedMaterials[1]->color().g, 128.0f / 255.0f, 1e-5f);
  EXPECT_EQ(mr->sharedMaterials[1]->name, "Pink");
  // Vertex colours of the first part survive the merge.
  EXPECT_NEAR(mr->mesh->colors.front().r, 0xAA / 255.0f, 1e-5f);

  auto sprite = lib.load<Sprite>("S/Panel");
  ASSERT_NE(sprite, nullptr);
  ASSERT_NE(sprite->texture, nullptr);
  EXPECT_EQ(sprite->texture->width, 64);
  EXPECT_GT(sprite->border.x, 0.0f);  // rounded panels slice so corners keep their size
  // Rounded corners are transparent, the middle is opaque.
  ASSERT_TRUE(sprite->texture->ensurePixels());
  // Four bytes a pixel, alpha last: index 3 is the alpha of the corner pixel (0, 0).
  EXPECT_EQ(sprite->texture->rgba[3], 0);
  // Pixel (32, 16), the middle of the 64 x 32 panel: 16 rows of 64 plus 32 is pixel 1056, whose
  // alpha is byte 4227.
  EXPECT_EQ(sprite->texture->rgba[(16 * 64 + 32) * 4 + 3], 255);
  auto dot = lib.load<Sprite>("S/Dot");
  ASSERT_NE(dot, nullptr);
  ASSERT_TRUE(dot->texture->ensurePixels());
  EXPECT_EQ(dot->texture->rgba[3], 0);
  // A star: its middle and its top point are filled, the gaps between points are not.
  auto star = lib.load<Sprite>("S/Star");
  ASSERT_NE(star, nullptr);
  ASSERT_TRUE(star->texture->ensurePixels());
  // Row 0 is the top of the picture, so small y values lie near the upper point. The 64 is the
  // width given in S/Star and has to change with it.
  auto starAlpha = [&](int x, int y) { return star->texture->rgba[(y * 64 + x) * 4 + 3]; };
  EXPECT_EQ(starAlpha(32, 32), 255);
  EXPECT_EQ(starAlpha(32, 3), 255);
  EXPECT_EQ(starAlpha(12, 12), 0);
  EXPECT_EQ(starAlpha(32, 60), 0);  // between the two lower points
  // A gradient with a radius is round: its corners are cut away.
  auto sky = lib.load<Sprite>("S/Sky");
  ASSERT_NE(sky, nullptr);
  ASSERT_TRUE(sky->texture->ensurePixels());
  EXPECT_EQ(sky->texture->rgba[3], 0);
  // The middle of the 32 x 32 picture; the radius of 16 is half its side, which makes the shape a
  // full circle.
  EXPECT_EQ(sky->texture->rgba[(16 * 32 + 16) * 4 + 3], 255);

  auto* cam = root->find("cam")->getComponent<Camera>();
  ASSERT_NE(cam->targetTexture, nullptr);
  // The camera field refers to T/Shot by name, so the flag shows that the document's own settings
  // reached the texture the camera holds.
  EXPECT_TRUE(cam->targetTexture->renderTarget);

  auto* box = root->find("body")->getComponent<BoxCollider>();
  ASSERT_NE(box->material, nullptr);
  EXPECT_FLOAT_EQ(box->material->bounciness, 0.8f);

  auto clip = lib.load<AudioClip>("A/Crack");
  ASSERT_NE(clip, nullptr);
  // A thousandth of a second is 44 samples, room enough for rounding the length to whole samples.
  EXPECT_NEAR(clip->length(), 0.22f, 0.001f);
}

// Each row is a document with one fault and a fragment its message must contain. The fragments mix
// file, line, JSON path and wording, so renaming a key or rewording a loader message shows up
// here.
TEST_F(AssetsTest, LoaderFaultsNameFileLineAndPlace) {
  registerEngineTypes(world, lib);
  struct Case {
    const char* path;
    const char* text;
    // Held as a type_index because the type is picked at run time, row by row; it has no default
    // value, so every row must name one.
    std::type_index type;
    const char* expected;
  };
  const Case cases[] = {
      {"M/BadColor", "{\"kind\": \"Material\",\n \"colors\": {\n  \"_Color\": \"#GG0000\"}}",
       typeid(Material), "M/BadColor.json:3: /colors/_Color: expected"},
      {"M/BadShader", "{\"kind\": \"Material\", \"shader\": \"shiny\"}", typeid(Material),
       "M/BadShader.json:1: /shader: unknown shader 'shiny'"},
      {"M/Typo", "{\"kind\": \"Material\", \"colours\": {}}", typeid(Material),
       "/colours: unknown key 'colours'"},
      {"M/Loop", "{\"kind\": \"Material\", \"base\": \"M/Loop\"}", typeid(Material),
       "/base: base material 'M/Loop' cannot be loaded"},
      {"G/BadShape", "{\"kind\": \"Mesh\", \"shape\": \"blob\"}", typeid(Mesh),
       "G/BadShape.json:1: /shape: expected box"},
      {"G/BadPart",
       "{\"kind\": \"Mesh\", \"parts\": [{\"shape\": \"box\"},\n{\"shape\": \"box\", "
       "\"size\": [1, 2]}]}",
       typeid(Mesh), "G/BadPart.json:2: /parts/1/size: expected"},
      {"G/Gap", "{\"kind\": \"Mesh\", \"parts\": [{\"shape\": \"box\", \"submesh\": 1}]}",
       typeid(Mesh), "submesh indices"},
      {"G/Capsule", "{\"kind\": \"Mesh\", \"shape\": \"capsule\", \"radius\": 1, \"height\": 1}",
       typeid(Mesh), "/height: a capsule's height"},
      {"S/Bad", "{\"kind\": \"Sprite\", \"shape\": \"blob\"}", typeid(Sprite), "/shape: expected"},
      {"S/Spike", "{\"kind\": \"Sprite\", \"shape\": \"star\", \"points\": 2}", typeid(Sprite),
       "/points: 2 is outside 3..64"},
      {"P/Bad", "{\"kind\": \"PhysicMaterial\", \"bounciness\": 2}", typeid(PhysicMaterial),
       "/bounciness: 2 is outside 0..1"},
      {"A/Bad", "{\"kind\": \"AudioClip\", \"layers\": [{\"wave\": \"hum\"}]}", typeid(AudioClip),
       "/layers/0/wave: expected sine"},
      {"A/Empty", "{\"kind\": \"AudioClip\", \"layers\": []}", typeid(AudioClip),
       "/layers: expected a non-empty list"},
      {"M/Kind", "{\"kind\": \"Mesh\", \"shape\": \"box\"}", typeid(Material),
       "'M/Kind' is a Mesh, expected a Material"},
  };
  // M/BadColor stays on disk after the loop, as the template below refers to it.
  for (const Case& c : cases) scratch.write(c.path, c.text);
  for (const Case& c : cases) {
    std::string why = loadError(c.type, c.path);
    // Looks for the fragment anywhere in the message, so text around it may change freely.
    EXPECT_NE(why.find(c.expected), std::string::npos) << c.path << ": " << why;
  }
  // A template using a broken material is refused and the message reaches the place.
  scratch.write("Uses", R"({"components": [{"type": "MeshRenderer",
    "fields": {"materials": [{"asset": "M/BadColor"}]}}]})");
  ContentErrors errors;
  EXPECT_EQ(lib.instantiate("Uses", world, nullptr, &errors), nullptr);
  // Stops the test here, because the next line reads the first error.
  ASSERT_FALSE(errors.empty());
  std::string all = errors[0].toString();
  EXPECT_NE(all.find("Uses.json"), std::string::npos) << all;
  // The material's own file, line and path are carried inside the template's error, so whoever
  // reads it finds the real fault and not only the place that used it.
  EXPECT_NE(all.find("M/BadColor.json:3: /colors/_Color"), std::string::npos) << all;
}

TEST_F(AssetsTest, BuiltInsAndFilesStandInForMissingDocuments) {
  registerEngineTypes(world, lib);
  // Compares pointers: with no Cube document on disk the library hands out the registry's own
  // mesh, not a copy.
  EXPECT_EQ(lib.load<Mesh>("Cube"), MeshRegistry::global().find("Cube"));
  auto own = std::make_shared<Material>("Registered");
  MaterialRegistry::global().add("Test/Registered", own);
  EXPECT_EQ(lib.load<Material>("Test/Registered"), own);
  // The registry is global and outlives this test, so the entry has to go or later tests in the
  // same process would find it.
  MaterialRegistry::global().remove("Test/Registered");
  // Neither a document nor a registry entry has this name; the load must fail and also give a
  // reason.
  EXPECT_NE(loadError(typeid(Mesh), "NoSuchMesh"), "");

  // A 2x1 PNG: red, then half-transparent blue.
  static const unsigned char kPng[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
      0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4,
      0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00, 0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
      0xcf, 0xc0, 0x00, 0x42, 0x0d, 0x00, 0x0f, 0x7a, 0x03, 0x7e, 0x77, 0xe9, 0x7f, 0x97, 0x00,
      0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  // The size is passed along because the data holds zero bytes, at which a string built from the
  // bare pointer would end.
  scratch.write("UI/pixels", std::string(reinterpret_cast<const char*>(kPng), sizeof(kPng)),
                ".png");
  // There is no UI/pixels.json; the picture file alone stands in for a sprite document.
  auto s = lib.load<Sprite>("UI/pixels");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->texture->width, 2);
  // Read at load, so a broken file is reported then; read again once let go.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(s->texture->ensurePixels());
    // Two pixels make eight bytes: 0 to 3 belong to the left pixel, 4 to 7 to the right one, so
    // index 6 is the right pixel's blue and 7 its alpha.
    EXPECT_EQ(s->texture->rgba[0], 255);
    EXPECT_EQ(s->texture->rgba[1], 0);
    EXPECT_EQ(s->texture->rgba[6], 255);
    EXPECT_EQ(s->texture->rgba[7], 128);
    // Empties the buffer, so the second pass can only succeed by reading the file again. The file
    // therefore has to stay in place for as long as the texture is used.
    s->texture->releasePixels();
    EXPECT_TRUE(s->texture->rgba.empty());
  }
  scratch.write("UI/broken", "not a png", ".png");
  // The message names the file with its extension, which tells a bad picture from a bad document
  // of the same name.
  EXPECT_NE(loadError(typeid(Sprite), "UI/broken").find("broken.png"), std::string::npos);
}

// A mesh picture: the mesh fills the middle in its own colour (lit), a dark outline
// rings it, the corners stay clear; a missing mesh is named in the error.
TEST_F(AssetsTest, MeshPicturesDrawTheMeshWithAnOutlineOnAClearGround) {
  registerEngineTypes(world, lib);
  scratch.write("G/Bar", R"({"kind": "Mesh", "parts": [{"shape": "box", "size": [2, 1, 1],
    "color": "#FF0000"}]})");
  scratch.write("S/Bar", R"({"kind": "Sprite", "shape": "mesh", "mesh": "G/Bar", "width": 100,
    "height": 100, "outline": "#000000", "outlineWidth": 3})");
  auto s = lib.load<Sprite>("S/Bar");
  ASSERT_NE(s, nullptr);
  Texture& t = *s->texture;
  ASSERT_EQ(t.width, 100);
  // Made when first needed, and the same picture again after it was let go.
  EXPECT_TRUE(t.rgba.empty());
  ASSERT_TRUE(t.ensurePixels());
  // A copy, since releasePixels empties the buffer it is compared with later.
  const std::vector<uint8_t> first = t.rgba;
  t.releasePixels();
  EXPECT_TRUE(t.rgba.empty());
  ASSERT_TRUE(t.ensurePixels());
  EXPECT_EQ(t.rgba, first);
  // Points straight into the pixel buffer, so a result is valid only until the pixels are released
  // or made again; nothing below this line does either to this texture.
  auto px = [&](int x, int y) { return &t.rgba[(static_cast<size_t>(y) * t.width + x) * 4]; };
  const uint8_t* mid = px(50, 50);
  EXPECT_EQ(mid[3], 255);
  // Lighting darkens the red by an amount the test leaves open, hence a lower bound. The mesh
  // colour has no green, so green stays exactly 0 whatever the light.
  EXPECT_GT(mid[0], 100);
  EXPECT_EQ(mid[1], 0);
  EXPECT_EQ(px(2, 2)[3], 0);
  // Twice as wide as tall: the top rows above the bar are clear, and just above the
  // bar's edge the outline is black.
  EXPECT_EQ(px(50, 10)[3], 0);
  // Walks up from the middle until the red fades, which is where the outline begins. The checks
  // then look one pixel further, past a possibly blended edge and still inside the 3 pixel
  // outline. Without an outline that pixel would be clear and fail the alpha check.
  int y = 50;
  while (y > 0 && px(50, y)[0] > 50) --y;
  EXPECT_GT(px(50, y - 1)[3], 200);
  EXPECT_LT(px(50, y - 1)[0], 40);

  scratch.write("S/NoMesh", R"({"kind": "Sprite", "shape": "mesh", "mesh": "G/Missing"})");
  // A mesh that does not exist is refused when the sprite loads, although building the mesh waits
  // until the picture is made.
  EXPECT_NE(loadError(typeid(Sprite), "S/NoMesh").find("/mesh: mesh 'G/Missing'"),
            std::string::npos);

  // The mesh is built only when the picture is made: a mesh file written after the
  // sprite loaded is the one drawn, one that does not build leaves the picture clear,
  // and so does a library gone before the picture was made (nothing reaches into it).
  scratch.write("G/Later", R"({"kind": "Mesh", "parts": []})");
  // G/Later exists but has no parts at this point, and the sprite must load all the same.
  scratch.write("S/Later", R"({"kind": "Sprite", "shape": "mesh", "mesh": "G/Later",
    "width": 100, "height": 100})");
  auto later = lib.load<Sprite>("S/Later");
  ASSERT_NE(later, nullptr);
  // Replaces the mesh file before the first ensurePixels; once the picture is made it would be too
  // late to show which version is drawn.
  scratch.write("G/Later", R"({"kind": "Mesh", "parts": [{"shape": "box", "size": [2, 1, 1],
    "color": "#FF0000"}]})");
  ASSERT_TRUE(later->texture->ensurePixels());
  // Alpha of pixel (50, 50) in a picture 100 wide. It is opaque only if the second version of the
  // mesh was used.
  EXPECT_EQ(later->texture->rgba[(50 * 100 + 50) * 4 + 3], 255);

  // True when the pixels can be made and every alpha, each fourth byte starting at index 3, is 0.
  // A mesh that cannot be drawn must still give a picture, so a failing ensurePixels counts as
  // false.
  auto clearPicture = [](Texture& picture) {
    if (!picture.ensurePixels()) return false;
    for (size_t i = 3; i < picture.rgba.size(); i += 4)
      if (picture.rgba[i] != 0) return false;
    return true;
  };
  scratch.write("G/Broken", R"({"kind": "Mesh", "parts": []})");
  scratch.write("S/Broken", R"({"kind": "Sprite", "shape": "mesh", "mesh": "G/Broken"})");
  auto broken = lib.load<Sprite>("S/Broken");
  ASSERT_NE(broken, nullptr);
  EXPECT_TRUE(clearPicture(*broken->texture));

  std::shared_ptr<Sprite> orphan;
  {
    // A second library on the same folder, destroyed at the end of this block, while the shared
    // pointer keeps its sprite alive. The same S/Bar came out opaque in the middle through the
    // first library, so a clear picture here is due to the library being gone.
    ContentLibrary gone{scratch.root()};
    registerEngineTypes(world, gone);
    orphan = gone.load<Sprite>("S/Bar");
    ASSERT_NE(orphan, nullptr);
  }
  EXPECT_TRUE(clearPicture(*orphan->texture));
}

// A size or count out of its range is reported and nothing is built: each of these took
// gigabytes (or threw from deep inside a builder) when the range was only reported.
TEST_F(AssetsTest, SizesOutOfRangeAreRefusedBeforeAnythingIsBuilt) {
  registerEngineTypes(world, lib);
  // Each sphere is within the 128 limit on segments and rings; only the twelve together pass the
  // limit for a whole mesh. This shows that the sum is checked, not just every part.
  std::string manyParts = R"({"kind": "Mesh", "parts": [)";
  for (int i = 0; i < 12; ++i)
    manyParts +=
        std::string(i ? "," : "") + R"({"shape": "sphere", "segments": 128, "rings": 128})";
  manyParts += "]}";
  struct Case {
    const char* path;
    // A string and not a pointer, unlike the table above, because one row is put together at run
    // time.
    std::string text;
    std::type_index type;
    const char* expected;
  };
  // S/Huge breaks the range in both directions and only the height is looked for, so the row does
  // not depend on the order of the messages. G/PartCapsule shows that parts go through the same
  // range check as a single shape, with the part's index in the path. Values are matched as
  // printed, so 1e30 reads 1e+30.
  const Case cases[] = {
      {"S/Negative", R"({"kind": "Sprite", "width": -5})", typeid(Sprite),
       "/width: -5 is outside 1..4096"},
      {"S/Huge", R"({"kind": "Sprite", "shape": "roundedRect", "width": 100000, "height": 100000})",
       typeid(Sprite), "/height: 100000 is outside 1..4096"},
      {"S/HugeGradient", R"({"kind": "Sprite", "shape": "gradient", "height": 2000000000})",
       typeid(Sprite), "/height: 2000000000 is outside 1..4096"},
      {"T/Wide", R"({"kind": "Texture", "width": 5000})", typeid(Texture),
       "/width: 5000 is outside 1..4096"},
      {"G/Capsule", R"({"kind": "Mesh", "shape": "capsule", "segments": 100000000})", typeid(Mesh),
       "/segments: 100000000 is outside 3..128"},
      {"G/PartCapsule",
       R"({"kind": "Mesh", "parts": [{"shape": "capsule", "segments": -7, "radius": 0.2}]})",
       typeid(Mesh), "/parts/0/segments: -7 is outside 3..128"},
      {"G/Cylinder", R"({"kind": "Mesh", "shape": "cylinder", "height": 1e30})", typeid(Mesh),
       "/height: 1e+30 is outside 0..1000"},
      {"G/ManyParts", manyParts, typeid(Mesh), "more than a mesh may have (1000000)"},
  };
  for (const Case& c : cases) scratch.write(c.path, c.text);
  for (const Case& c : cases) {
    std::string why = loadError(c.type, c.path);
    EXPECT_NE(why.find(c.expected), std::string::npos) << c.path << ": " << why;
  }
  // The 2x1 PNG of the test above, its header claiming 5000 x 1.
  static const unsigned char kWidePng[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
      0x52, 0x00, 0x00, 0x13, 0x88, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4,
      0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00, 0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
      0xcf, 0xc0, 0x00, 0x42, 0x0d, 0x00, 0x0f, 0x7a, 0x03, 0x7e, 0x77, 0xe9, 0x7f, 0x97, 0x00,
      0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  scratch.write("UI/wide", std::string(reinterpret_cast<const char*>(kWidePng), sizeof(kWidePng)),
                ".png");
  // The data behind the header holds only two pixels, so this wording has to come from the size
  // the header claims.
  EXPECT_NE(loadError(typeid(Sprite), "UI/wide").find("too large"), std::string::npos);
}

// Calls the builders directly, without the range checks of the loader. They clamp instead of
// refusing: a count out of range must give as many vertices as the nearest limit does.
TEST(MeshBuilders, CountsAreClampedToTheirRange) {
  EXPECT_EQ(makeCapsule(0.5f, 2.0f, 100000000, 3).vertexCount(),
            makeCapsule(0.5f, 2.0f, kMaxMeshSegments, 3).vertexCount());
  // Covers both ends at once: -4 segments rise to the minimum while about a billion rings drop to
  // the maximum.
  EXPECT_EQ(makeSphere(0.5f, -4, 1 << 30).vertexCount(),
            makeSphere(0.5f, kMinMeshSegments, kMaxMeshRings).vertexCount());
  EXPECT_EQ(makePlane(Vec2(1.0f), 1 << 20).vertexCount(),
            makePlane(Vec2(1.0f), kMaxPlaneCells).vertexCount());
}

TEST_F(AssetsTest, AnimatorControllersLoadWithTheirPosesAndRules) {
  registerEngineTypes(world, lib);
  scratch.write("Anim/Body", R"({"kind": "AnimatorController", "defaultPose": "a",
    "poses": {"a": {"arm": [0, 0, 10]}, "b": {"arm": [0, 0, 20]}},
    "rules": [{"float": "v", "poses": ["a", "b"]}]})");
  // Reads the controller back through the library; pose "b" in the rule shows that the order of
  // the list is kept.
  auto c = lib.load<AnimatorController>("Anim/Body");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->defaultPose, "a");
  ASSERT_EQ(c->rules.size(), size_t{1});
  EXPECT_EQ(c->rules[0].poses[1], "b");
  // The default pose names an entry that no "poses" list holds; the error must give both the file
  // and the name that was not found.
  scratch.write("Anim/Bad", R"({"kind": "AnimatorController", "defaultPose": "missing"})");
  const std::string why = loadError(typeid(AnimatorController), "Anim/Bad");
  EXPECT_NE(why.find("Anim/Bad.json"), std::string::npos) << why;
  EXPECT_NE(why.find("missing"), std::string::npos) << why;
  // A pose name of another type is refused, not thrown out of the loader.
  scratch.write("Anim/NumberPose", R"({"kind": "AnimatorController", "defaultPose": 5})");
  EXPECT_NE(loadError(typeid(AnimatorController), "Anim/NumberPose").find("defaultPose: expected"),
            std::string::npos);
  // Pose "a" exists, so the only thing wrong is that the rule gives a list where a single name
  // belongs.
  scratch.write("Anim/ListPose", R"({"kind": "AnimatorController", "poses": {"a": {}},
    "rules": [{"trigger": "t", "pose": ["a"]}]})");
  EXPECT_NE(loadError(typeid(AnimatorController), "Anim/ListPose").find("rules/0/pose: expected"),
            std::string::npos);
}

// Checks the table written by the fixture; registerEngineTypes is the only call needed for it to
// reach both the world and the physics matrix.
TEST_F(AssetsTest, LayerTableNamesLayersAndSetsTheCollisionMatrix) {
  registerEngineTypes(world, lib);
  EXPECT_EQ(world.layerFromName("Room"), 8);
  EXPECT_EQ(world.layerFromName("Skeleton"), 12);
  EXPECT_EQ(world.layerName(9), "Player");
  EXPECT_FALSE(physics->layersCollide(12, 12));
  EXPECT_FALSE(physics->layersCollide(12, 8));
  // Asked with Skeleton second, while the table lists it first: an ignored pair holds in both
  // directions.
  EXPECT_FALSE(physics->layersCollide(0, 12));
  EXPECT_FALSE(physics->layersCollide(5, 8));
  // UI still meets Player, so ignoring UI and Room has not switched off the whole UI layer.
  EXPECT_TRUE(physics->layersCollide(5, 9));
  EXPECT_TRUE(physics->layersCollide(8, 9));

  // A broken table changes nothing and says where it is broken.
  scratch.write("Settings/Broken", R"({"kind": "Layers", "layers": {"40": "Far", "3": "Room"},
    "ignoreCollisions": [["Room", "Nowhere"]]})");
  ContentErrors errors;
  // A fresh world that registerEngineTypes never saw, so any layer name found in it could only
  // come from the broken table.
  World other;
  EXPECT_FALSE(applyLayerSettings(other, lib, &errors, "Settings/Broken"));
  // Both faults arrive in a single error, so the reader goes on after the first one and gathers
  // the rest into the same message.
  ASSERT_EQ(errors.size(), 1u);
  const std::string& m = errors[0].message;
  EXPECT_NE(m.find("/layers/40: '40' is not a layer index"), std::string::npos) << m;
  EXPECT_NE(m.find("/ignoreCollisions/0/1: unknown layer 'Nowhere'"), std::string::npos) << m;
  // Entry 3 is valid by itself and still must not be applied: a table takes effect as a whole or
  // not at all. An unknown name gives -1.
  EXPECT_EQ(other.layerFromName("Room"), -1);
}

// One steady tone and one burst of noise with a gap between them, so each stretch of samples can
// be checked for the layer it belongs to.
TEST(SoundSynth, LayersMixEnvelopesAndRepeat) {
  SynthSound s;
  SynthLayer tone;
  // Equal start and end frequencies mean no sweep, and zero attack and release leave the tone at
  // full level from its first sample; otherwise the peaks checked below would be lower or
  // elsewhere.
  tone.frequency = tone.frequencyEnd = 441.0f;
  tone.duration = 0.1f;
  tone.attack = 0.0f;
  tone.release = 0.0f;
  s.layers.push_back(tone);
  SynthLayer hiss;
  hiss.wave = SynthWave::Noise;
  hiss.start = 0.2f;
  hiss.duration = 0.05f;
  hiss.decay = 0.01f;
  hiss.amplitude = 0.5f;
  s.layers.push_back(hiss);
  std::vector<float> a = renderSynth(s);
  // The later layer ends at 0.2 + 0.05 = 0.25 s, which is 11025 samples; the added half rounds to
  // the nearest whole sample.
  ASSERT_EQ(a.size(), static_cast<size_t>(0.25f * AudioClip::kSampleRate + 0.5f));
  // 441 Hz at 44100: a quarter period is 25 samples.
  EXPECT_NEAR(a[25], 1.0f, 1e-3f);
  // One period is 100 samples, so the trough comes three quarters in, at 75.
  EXPECT_NEAR(a[75], -1.0f, 1e-3f);
  // Silence between the layers; the decaying hiss is loud at its start only.
  for (size_t i = 4500; i < 8800; ++i) ASSERT_EQ(a[i], 0.0f) << i;
  // The tone ends at sample 4410 and the hiss starts at 8820, which is why the silence loop keeps
  // to 4500 to 8800. The late window opens 1980 samples, about 45 ms, into the hiss, or 4.5 times
  // its decay of 0.01 s.
  float early = 0.0f, late = 0.0f;
  for (size_t i = 8820; i < 8920; ++i) early = std::max(early, std::fabs(a[i]));
  for (size_t i = 10800; i < 10900; ++i) late = std::max(late, std::fabs(a[i]));
  EXPECT_GT(early, 0.2f);
  // No sample may exceed the amplitude of 0.5 given to the layer.
  EXPECT_LE(early, 0.5f);
  EXPECT_LT(late, early * 0.2f);
  // The same description gives exactly the same samples, noise included; a different seed must
  // change them.
  EXPECT_EQ(renderSynth(s), a);
  s.seed = 99;
  EXPECT_NE(renderSynth(s), a);
}

}  // namespace
}  // namespace eng
