// Every problem in a document is reported with its file, its place and what was
// expected, and a document with problems builds nothing.
#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

#include "engine/content/template.h"
#include "engine/platform/log.h"
#include "tests/engine/content/fixture.h"

namespace eng::testing {
namespace {

// Loads small broken documents from a scratch folder and checks that the library reports the
// expected error and leaves the world empty. Most cases are rows of one table: a row gives the
// files to write, the document to load and one error to look for, and a single parameterised test
// writes, loads and compares. The tests after it cover what a row cannot express: the exact
// nesting limit, the order and caching of several errors, the log as the fallback, and the undoing
// of a half-built scene. A row passes when its error is among those reported, so further errors do
// not fail it.
struct BadDocument {
  const char* name;
  // ScratchContent adds .json to the first string of a pair, so {"Inner", ...} is written as
  // Inner.json while other documents refer to it as Inner.
  std::vector<std::pair<std::string, std::string>> files;
  // Resource path handed to instantiate. It need not match the file below: one row loads A and
  // expects the error in Inner.json.
  std::string load;
  // The error that must be among those reported.
  std::string file;
  // Keys and array indices from the document's root, such as /components/0/fields/force. It is
  // empty in the NUL rows, whose error is about the raw text and not about a value in it.
  std::string place;
  int line;
  // A part of the message that is enough to tell the error. It is searched for with find, so the
  // wording around it can change without touching the row.
  std::string message;
};

// Must stand above the table: both are initialised at run time in the order they are written, and
// the override rows copy this string. Its one child, x with a Probe, gives those rows something to
// miss: there is no child y, no Box on x, and no field forse on Probe.
const std::string kBase = R"({"name": "Base", "children": [
  {"name": "x", "components": [{"type": "Probe"}]}
]})";

std::string repeat(std::string_view s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

using namespace std::string_literals;

// The NUL rows need the s suffix, since a std::string made from a plain literal would end at the
// NUL. In the first row 13 bytes of JSON and a newline come before it, so it is byte 14 counted
// from 0 and column 1 counted from 1. In FiftyThousandNestedArrays four containers (root,
// components, component, fields) enclose grid, whose own array is level 5. With a limit of 128 the
// first array too deep is level 129, which lies 124 steps below grid, hence kMaxJsonDepth - 4.
const BadDocument kBadDocuments[] = {
    // The JSON reader stops at a NUL byte: text after one must not be dropped unread.
    {"NulAfterTheDocument",
     {{"A", "{\"name\": \"a\"}\n\0 garbage {{{"s}},
     "A",
     "A.json",
     "",
     2,
     "a NUL byte at column 1 (byte 14): content files are text"},
    {"NulInsideAString",
     {{"A", "{\"name\":\n \"a\0b\"}"s}},
     "A",
     "A.json",
     "",
     2,
     "a NUL byte at column 4"},
    // Numbers and nesting that no parse can hold: an error at their place, never an abort.
    {"NumberBeyondADouble",
     {{"A", "{\"name\": \"a\",\n \"position\": [0, 1e400, 0]}"}},
     "A",
     "A.json",
     "/position/1",
     2,
     "the number 1e400 is out of range"},
    {"NegativeNumberBeyondADoubleInAField",
     {{"A",
       "{\"name\": \"a\", \"components\": [{\"type\": \"Probe\",\n \"fields\": {\"force\": "
       "-2e999}}]}"}},
     "A",
     "A.json",
     "/components/0/fields/force",
     2,
     "the number -2e999 is out of range"},
    {"NumberBeyondAFloat",
     {{"A", R"({"name": "a", "components": [{"type": "Probe", "fields": {"force": 1e39}}]})"}},
     "A",
     "A.json",
     "/components/0/fields/force",
     1,
     "1e+39 is too large for a float"},
    {"VectorElementBeyondAFloat",
     {{"A", R"({"name": "a", "scale": [1, -5e40, 1]})"}},
     "A",
     "A.json",
     "/scale",
     1,
     "element 1: -5e+40 is too large for a float"},
    {"LayerNumberBeyondAnInt",
     {{"A", R"({"name": "a", "layer": 4294967296})"}},
     "A",
     "A.json",
     "/layer",
     1,
     "expected a layer name or a layer number 0..31"},
    {"FiftyThousandNestedArrays",
     {{"A", "{\"name\": \"a\", \"components\": [{\"type\": \"Probe\", \"fields\": {\n \"grid\": " +
                repeat("[", 50000) + repeat("]", 50000) + "}}]}"}},
     "A",
     "A.json",
     "/components/0/fields/grid" + repeat("/0", kMaxJsonDepth - 4),
     2,
     "nest deeper than 128 levels"},
    {"UnknownComponent",
     {{"A", "{\"name\": \"a\",\n \"components\": [\n  {\"type\": \"Foo\"}\n ]}"}},
     "A",
     "A.json",
     "/components/0/type",
     3,
     "unknown component type 'Foo'"},
    {"UnknownField",
     {{"A",
       "{\"name\": \"a\", \"components\": [{\"type\": \"Probe\", \"fields\": {\n"
       "  \"forse\": 1}}]}"}},
     "A",
     "A.json",
     "/components/0/fields/forse",
     2,
     "unknown field 'forse' on Probe"},
    {"NumberGivenAString",
     {{"A", R"({"name": "a", "components": [{"type": "Probe", "fields": {"force": "hard"}}]})"}},
     "A",
     "A.json",
     "/components/0/fields/force",
     1,
     "expected a number, found a string"},
    {"IntGivenAFraction",
     {{"A", R"({"name": "a", "components": [{"type": "Probe", "fields": {"count": 3.5}}]})"}},
     "A",
     "A.json",
     "/components/0/fields/count",
     1,
     "expected a whole number, found a number"},
    {"VectorOfTheWrongLength",
     {{"A", R"({"name": "a", "components": [{"type": "Probe", "fields": {"offset": [1, 2]}}]})"}},
     "A",
     "A.json",
     "/components/0/fields/offset",
     1,
     "expected [x, y, z], found an array of 2"},
    {"ListElementOfTheWrongType",
     {{"A",
       R"({"name": "a", "components": [{"type": "Probe", "fields": {"numbers": [1, "2"]}}]})"}},
     "A",
     "A.json",
     "/components/0/fields/numbers/1",
     1,
     "expected a whole number, found a string"},
    {"BadObjectPath",
     {{"A",
       "{\"name\": \"a\", \"children\": [{\"name\": \"room\", \"children\": [{\"name\": "
       "\"wall\"}]}],\n \"components\": [{\"type\": \"Probe\", \"fields\": {\n"
       "   \"other\": {\"ref\": \"room/wal\"}}}]}"}},
     "A",
     "A.json",
     "/components/0/fields/other/ref",
     3,
     "no object at path 'room/wal'"},
    {"PathLeavingTheDocument",
     {{"A",
       R"({"name": "a", "components": [{"type": "Probe", "fields": {"other": {"ref": "../x"}}}]})"}},
     "A",
     "A.json",
     "/components/0/fields/other/ref",
     1,
     "leads out of the document"},
    {"ComponentMissingOnTarget",
     {{"A", R"({"name": "a", "components": [{"type": "Probe", "fields": {
        "box": {"ref": ".", "component": "Box"}}}]})"}},
     "A",
     "A.json",
     "/components/0/fields/box/component",
     2,
     "no component 'Box' on '.'"},
    {"ComponentOfTheWrongType",
     {{"A", R"({"name": "a", "components": [{"type": "Ball"}, {"type": "Probe", "fields": {
        "box": {"ref": ".", "component": "Ball"}}}]})"}},
     "A",
     "A.json",
     "/components/1/fields/box/component",
     2,
     "field 'box' cannot hold a Ball"},
    {"NoComponentFits",
     {{"A", R"({"name": "a", "components": [{"type": "Ball"}, {"type": "Probe", "fields": {
        "target": {"ref": "."}}}]})"}},
     "A",
     "A.json",
     "/components/1/fields/target/ref",
     2,
     "no component on '.' fits field 'target'"},
    {"MissingAsset",
     {{"A", R"({"name": "a", "components": [{"type": "Probe", "fields": {
        "swatch": {"asset": "Colours/Rd"}}}]})"}},
     "A",
     "A.json",
     "/components/0/fields/swatch/asset",
     2,
     "missing asset 'Colours/Rd'"},
    {"AssetOfAnotherKind",
     {{"A", R"({"name": "a", "components": [{"type": "Probe", "fields": {
        "swatch": {"asset": "B"}}}]})"},
      {"B", R"({"name": "b"})"}},
     "A",
     "A.json",
     "/components/0/fields/swatch/asset",
     2,
     "asset 'B' cannot be loaded: 'B' is a Template, expected a Swatch"},
    {"AssetGivenAsAPlainString",
     {{"A",
       R"({"name": "a", "components": [{"type": "Probe", "fields": {"swatch": "Colours/Red"}}]})"}},
     "A",
     "A.json",
     "/components/0/fields/swatch",
     1,
     "expected an asset {\"asset\""},
    {"MissingTemplate",
     {{"A", "{\"name\": \"a\", \"children\": [\n {\"template\": \"Characters/Bse\"}]}"}},
     "A",
     "A.json",
     "/children/0/template",
     2,
     "missing template 'Characters/Bse'"},
    {"TemplatePathOutOfTheRoot",
     {{"A", R"({"name": "a", "children": [{"template": "../A"}]})"}},
     "A",
     "A.json",
     "/children/0/template",
     1,
     "bad resource path '../A': '..' is not allowed"},
    {"MalformedJson",
     {{"A",
       "{\"name\": \"a\",\n \"children\": [\n  {\"name\": \"b\"}\n  {\"name\": \"c\"}\n ]\n}"}},
     "A",
     "A.json",
     "/children/1",
     4,
     "malformed JSON"},
    {"UnknownKeyOnAnObject",
     {{"A", "{\"name\": \"a\",\n \"positon\": [0, 0, 0]}"}},
     "A",
     "A.json",
     "/positon",
     2,
     "unknown key 'positon' on an object"},
    {"ChildWithoutAName",
     {{"A", R"({"name": "a", "children": [{"position": [0, 0, 0]}]})"}},
     "A",
     "A.json",
     "/children/0",
     1,
     "needs a 'name'"},
    {"OverrideOfAMissingChild",
     {{"Base", kBase}, {"A", R"({"name": "a", "children": [
        {"template": "Base", "overrides": {"y": {"active": false}}}]})"}},
     "A",
     "A.json",
     "/children/0/overrides/y",
     2,
     "no object at path 'y' in template 'Base'"},
    {"OverrideOfAMissingComponent",
     {{"Base", kBase}, {"A", R"({"name": "a", "children": [
        {"template": "Base", "overrides": {"x": {"components": {"Box": {"size": [1, 1, 1]}}}}}]})"}},
     "A",
     "A.json",
     "/children/0/overrides/x/components/Box",
     2,
     "no component 'Box' on 'x'"},
    {"OverrideOfAnUnknownField",
     {{"Base", kBase}, {"A", R"({"name": "a", "children": [
        {"template": "Base", "overrides": {"x": {"components": {"Probe": {"forse": 2}}}}}]})"}},
     "A",
     "A.json",
     "/children/0/overrides/x/components/Probe/forse",
     2,
     "unknown field 'forse' on Probe"},
    {"ProblemInsideANestedTemplateNamesThatFile",
     {{"Inner", "{\"name\": \"inner\",\n \"components\": [{\"type\": \"Foo\"}]}"},
      {"A", R"({"name": "a", "children": [{"template": "Inner"}]})"}},
     "A",
     "Inner.json",
     "/components/0/type",
     2,
     "unknown component type 'Foo'"},
    {"NestedTemplateWithProblems",
     {{"Inner", R"({"name": "inner", "components": [{"type": "Foo"}]})"},
      {"A", R"({"name": "a", "children": [{"template": "Inner"}]})"}},
     "A",
     "A.json",
     "/children/0/template",
     1,
     "template 'Inner' has errors"},
    {"TemplateIncludingItself",
     {{"A", R"({"name": "a", "children": [{"name": "b", "children": [{"template": "A"}]}]})"}},
     "A",
     "A.json",
     "/children/0/children/0/template",
     1,
     "template 'A' includes itself"},
    {"VariantOfAMissingBase",
     {{"A", R"({"base": "Nope", "name": "a"})"}},
     "A",
     "A.json",
     "/base",
     1,
     "missing template 'Nope'"},
    {"UnknownLayer",
     {{"A", "{\"name\": \"a\", \"children\": [{\"name\": \"b\",\n \"layer\": \"Nope\"}]}"}},
     "A",
     "A.json",
     "/children/0/layer",
     2,
     "unknown layer 'Nope'"},
};

// Carries nothing but the row. The folder, library and world are made anew in the test body, so a
// template or failure cached for one row cannot reach the next.
class BadDocuments : public ::testing::TestWithParam<BadDocument> {};

TEST_P(BadDocuments, ReportFilePlaceAndExpectationAndBuildNothing) {
  const BadDocument& c = GetParam();
  ScratchContent content;
  // The files have to be on disk before the load below. They are removed when content goes out of
  // scope, which is after lib and world because those are declared later.
  for (auto& [path, text] : c.files) content.write(path, text);
  ContentLibrary lib(content.root());
  // Without the test types, a row about a Probe field would run into an unknown component type
  // before the error it looks for.
  registerTestTypes(lib);
  World world;

  ContentErrors errors;
  // Builds instead of merely loading, because a layer name is looked up in the world: the document
  // of the UnknownLayer row loads without complaint and fails only here.
  Object* root = lib.instantiate(c.load, world, nullptr, &errors);

  EXPECT_EQ(root, nullptr);
  // A null root alone would not reveal objects that were created before the failure and left
  // behind.
  EXPECT_TRUE(world.allObjects().empty());
  bool found = false;
  std::string all;
  for (const ContentError& e : errors) {
    // Gathered for the failure message, so a mismatch shows what was reported in place of the
    // wanted error.
    all += "\n  " + e.toString();
    // File, place, line and text must meet in one and the same error; matches spread over two
    // errors do not count.
    if (e.file == c.file && e.place == c.place && e.line == c.line &&
        e.message.find(c.message) != std::string::npos)
      found = true;
  }
  EXPECT_TRUE(found) << "wanted " << c.file << ":" << c.line << ": " << c.place << ": " << c.message
                     << "\ngot:" << all;
}

// The row's name becomes the last part of the test's name, so GoogleTest needs it to be unique and
// made of letters, digits and underscores. ScratchContent also builds its folder name from it,
// turning slashes into underscores, which gives each row its own folder.
INSTANTIATE_TEST_SUITE_P(Table, BadDocuments, ::testing::ValuesIn(kBadDocuments),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ContentErrors, NestingUpToTheLimitParsesAndOneLevelMoreNamesItsLine) {
  const std::string atLimit = repeat("[", kMaxJsonDepth) + repeat("]", kMaxJsonDepth);
  Document doc;
  ContentErrors errors;
  // The limit itself is still allowed, with the outermost array counted as level 1.
  EXPECT_TRUE(parseDocument(atLimit, "A", "A.json", doc, &errors));
  EXPECT_TRUE(errors.empty());
  const std::string over =
      "[\n" + repeat("[", kMaxJsonDepth - 2) + "\n[[\n" + repeat("]", kMaxJsonDepth + 1);
  EXPECT_FALSE(parseDocument(over, "A", "A.json", doc, &errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].line, 3);
  // The same doc held the arrays of the first parse, so this shows that a failed parse does not
  // leave earlier content in place.
  EXPECT_TRUE(doc.json.is_null());
}

TEST(ContentErrors, EveryProblemIsCollectedNotJustTheFirst) {
  ScratchContent content;
  content.write("A", R"({"name": "a",
    "components": [{"type": "Foo"}, {"type": "Probe", "fields": {"force": "x", "forse": 1}}],
    "children": [{"template": "Nope"}, {"name": "b", "active": 1}]})");
  ContentLibrary lib(content.root());
  registerTestTypes(lib);
  ContentErrors errors;
  EXPECT_EQ(lib.loadTemplate("A", &errors), nullptr);
  std::vector<std::string> places;
  for (auto& e : errors) places.push_back(e.place);
  // The order is part of the check. Component types and children are reported before component
  // fields, so the two field errors come last although they stand on an earlier line than the
  // children.
  EXPECT_EQ(places, (std::vector<std::string>{"/components/0/type", "/children/0/template",
                                              "/children/1/active", "/components/1/fields/force",
                                              "/components/1/fields/forse"}));
  // The failure is cached with its errors, so asking again reports the same problems.
  ContentErrors again;
  EXPECT_EQ(lib.loadTemplate("A", &again), nullptr);
  EXPECT_EQ(again.size(), errors.size());
  EXPECT_EQ(errors[0].toString(), "A.json:2: /components/0/type: unknown component type 'Foo'");
}

TEST(ContentErrors, WithNoListToFillTheyGoToTheLog) {
  ScratchContent content;
  // Foo is unknown with or without the test types, so they are not registered here.
  content.write("A", R"({"name": "a", "components": [{"type": "Foo"}]})");
  ContentLibrary lib(content.root());
  World world;
  Log::get().setEcho(false);
  // The log is shared through Log::get(), so entries from earlier tests must go before contains
  // can prove anything.
  Log::get().clear();
  // These checks are EXPECT and not ASSERT, because a fatal failure would return before the echo
  // is switched back on for the tests that follow.
  EXPECT_EQ(lib.instantiate("A", world), nullptr);
  EXPECT_TRUE(Log::get().contains("A.json:1: /components/0/type: unknown component type 'Foo'"));
  Log::get().setEcho(true);
}

TEST(ContentErrors, AnUnknownLayerDeepInASceneLeavesNoRootBehind) {
  ScratchContent content;
  content.write("Inner", R"({"name": "inner", "children": [{"name": "deep", "layer": "Nope"}]})");
  // The sound object comes before the failing one, so a build that merely stopped at the error
  // would leave "first" in the world.
  content.write("S", R"({"kind": "Scene", "objects": [
    {"name": "first", "components": [{"type": "Probe"}]},
    {"template": "Inner"}]})");
  ContentLibrary lib(content.root());
  registerTestTypes(lib);
  World world;
  // Loading succeeds because layer names belong to a world and are resolved while building. The
  // same loaded scene can therefore fail now and succeed once the world knows the name.
  auto scene = lib.loadTemplate("S");
  ASSERT_NE(scene, nullptr);
  std::vector<Object*> roots;
  ContentErrors errors;
  EXPECT_FALSE(scene->instantiateRoots(world, nullptr, &roots, &errors));
  EXPECT_TRUE(roots.empty());
  EXPECT_TRUE(world.allObjects().empty());
  ASSERT_EQ(errors.size(), 1u);
  // The error names the nested file that holds the bad layer, not S.json, which was the one asked
  // for.
  EXPECT_EQ(errors[0].file, "Inner.json");
  world.setLayerName(9, "Nope");
  // roots was checked to be empty, so its size below counts this build alone. errors may still
  // hold the earlier entry, so the return value is what tells success.
  EXPECT_TRUE(scene->instantiateRoots(world, nullptr, &roots, &errors));
  ASSERT_EQ(roots.size(), 2u);
  // Roots come in the order of the scene's objects, so index 1 is the root made from Inner.
  EXPECT_EQ(roots[1]->find("deep")->layer(), 9);
}

}  // namespace
}  // namespace eng::testing
