// Faulty scene and template files: each fault gives "file: object path: field: message" and never
// aborts; what is sound in the file still loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/engine.h"
#include "platform/core/type_builder.h"

using namespace platform;

namespace {

// Every field kind the loader reads, on one behaviour.
class LoaderProbe : public Behaviour {
  // The macro also has to declare reflect, since the class body shows no other declaration for the
  // definition below it.
  TORVANE_TYPE(LoaderProbe)
 public:
  // Starts at 0, so the 7 that "Good" ends up with can only have come from the file.
  int count = 0;
  // A value that is refused leaves this 0 in place; the test that edits a template to 1e309 reads
  // it back.
  float speed = 0;
  std::string label;
  Vec3 offset;
  // Written in a scene as a text path such as "Good/#0", where # takes a child by its index; a
  // bare number is a fault.
  Ref<SceneObject> other;
  std::vector<int> levels;
  // Written as a list of bindings, each an object with target, type, op and, if the op takes one,
  // arg.
  EventList onDone;
  // Its int parameter decides which "arg" a binding may carry: 4294967296 is 2^32, past int, so
  // that binding is reported when the scene loads.
  void Add(int n) { count += n; }
  // The float twin of Add: an "arg" of 1e300 fits a double but not a float, whose largest value is
  // about 3.4e38.
  void Scale(float f) { speed *= f; }
};
// The strings are the keys the JSON texts use, and they come back in the errors as
// "LoaderProbe.count". Renaming one means changing the scenes and the expected messages in the
// table too.
void LoaderProbe::reflect(TypeBuilder<LoaderProbe>& t) {
  t.field("count", &LoaderProbe::count)
      .field("speed", &LoaderProbe::speed)
      .field("label", &LoaderProbe::label)
      .field("offset", &LoaderProbe::offset)
      .field("other", &LoaderProbe::other)
      .field("levels", &LoaderProbe::levels)
      .field("onDone", &LoaderProbe::onDone);
  // These names are what a binding's "op" refers to.
  t.op("Add", &LoaderProbe::Add).op("Scale", &LoaderProbe::Scale);
}
TORVANE_REGISTER(LoaderProbe)

struct AssetDir {
  // One directory per test, so that tests running at the same time do not see each other's
  // templates.
  std::filesystem::path root;
  AssetDir() {
    // mkdtemp overwrites the six X in place, so this must be a writable array and not a pointer to
    // a literal. The path copies the text, so the array may go when the constructor ends.
    char tmpl[] = "/tmp/torvane-loader-XXXXXX";
    root = mkdtemp(tmpl);
    // Made up front because an ofstream creates a missing file but not a missing directory.
    for (const char* d : {"scenes", "templates", "timelines"}) std::filesystem::create_directories(root / d);
  }
  // Done in the destructor so that a failed ASSERT, which returns from the test early, still
  // cleans up. The tests declare the directory before the engine, so the engine is destroyed
  // first, while its files still exist.
  ~AssetDir() { std::filesystem::remove_all(root); }
  // The temporary stream is flushed and closed at the end of the statement, so the file is
  // complete before the next load reads it. Writing to a name already there replaces its whole
  // content, which is how the tests edit a template.
  void write(const std::string& rel, const std::string& text) const { std::ofstream(root / rel) << text; }
};

// A depth of 2 gives [[1]].
std::string nested_arrays(size_t depth) {
  return std::string(depth, '[') + "1" + std::string(depth, ']');
}

// `depth` objects each the only child of the one before, named D0, D1, ...
std::string nested_objects(size_t depth) {
  // Built with loops, so a depth of 100000 costs no stack here. A depth of 2 gives D0 holding D1
  // holding Leaf, three levels of objects: Leaf always adds one to the depth asked for.
  std::string s;
  for (size_t i = 0; i < depth; ++i) s += R"({"name": "D)" + std::to_string(i) + R"(", "children": [)";
  s += R"({"name": "Leaf"})";
  // Closes one children list and one object for each level opened above; Leaf has closed itself.
  for (size_t i = 0; i < depth; ++i) s += "]}";
  return s;
}

// One row of the table: the text to load and the error it must cause. Rows are filled in by
// position, so a new member belongs at the end, with a default.
struct FaultyScene {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores only, as GoogleTest demands.
  std::string name;
  // Pasted as it stands into the "objects" list behind "Good", so it may hold several entries
  // separated by commas, or text that is not JSON at all.
  std::string objects;  // the scene's objects besides "Good", which must load whatever happens
  // Pairs of a template's name, without ".json", and the text of its file.
  std::vector<std::pair<std::string, std::string>> templates;
  // Looked for as a part of the errors, so a row may leave out the directory in front of
  // "Bad.json" and any wording it does not care about.
  std::string message;     // what the errors must contain
  bool rest_loads = true;  // false: the file as a whole is refused and the running scene stays
};

// Stands first in the list, ahead of the fault, and gives references and bindings in the faulty
// rows a real object to name.
constexpr const char* kGood = R"({"name": "Good", "components": [{"type": "LoaderProbe", "count": 7}]})";

class SceneLoaderFaults : public ::testing::TestWithParam<FaultyScene> {};

// Loads a sound scene, then the faulty one, and does both a second time. The first round checks
// the message, the second that the errors repeat exactly; what is left in the engine is then
// looked at and run for a few frames.
TEST_P(SceneLoaderFaults, ReportsWhereAndLoadsTheRest) {
  const FaultyScene& c = GetParam();
  AssetDir dir;
  for (const auto& [name, text] : c.templates) dir.write("templates/" + name + ".json", text);
  dir.write("scenes/Before.json", R"({"objects": [{"name": "Before"}]})");
  dir.write("scenes/Bad.json", R"({"objects": [)" + std::string(kGood) + ", " + c.objects + "]}");
  EngineConfig config;
  config.asset_dir = dir.root.string();
  Engine e(config);
  // Must succeed, because the rows whose file is refused need a running scene that can be seen to
  // stay.
  ASSERT_TRUE(e.load_scene_file((dir.root / "scenes/Before.json").string(), "Before"));
  // The result is not checked here: the rows differ in whether the file as a whole is accepted,
  // and rest_loads covers that below.
  e.load_scene_file((dir.root / "scenes/Bad.json").string(), "Bad");

  std::string all;
  // The line break keeps a message from matching across the end of one error and the start of the
  // next.
  for (const auto& l : e.load_errors()) all += l + "\n";
  EXPECT_NE(all.find(c.message), std::string::npos) << "errors:\n" << all;
  // Loaded again (scenes keep what they expanded), the same faults are reported again.
  const size_t first = e.load_errors().size();
  // Puts another scene between the two loads of the faulty one. It is sound and adds no errors,
  // which the doubled count below depends on.
  ASSERT_TRUE(e.load_scene_file((dir.root / "scenes/Before.json").string(), "Before"));
  e.load_scene_file((dir.root / "scenes/Bad.json").string(), "Bad");
  // The list keeps the errors of earlier loads, so the second round stands behind the first. This
  // is an ASSERT because the loop below would read past the end if there were fewer.
  ASSERT_EQ(e.load_errors().size(), 2 * first);
  for (size_t i = 0; i < first; ++i) EXPECT_EQ(e.load_errors()[first + i], e.load_errors()[i]);
  EXPECT_NE(all.find("Bad.json"), std::string::npos) << "errors name the file:\n" << all;
  if (c.rest_loads) {
    SceneObject* good = e.find("Good");
    ASSERT_NE(good, nullptr) << "the sound part of the scene must load";
    EXPECT_EQ(good->get_component<LoaderProbe>()->count, 7);
  } else {
    // "Before" is looked for rather than "Good": in a text that is not valid JSON even the sound
    // entry ahead of the fault is not built.
    EXPECT_NE(e.find("Before"), nullptr) << "a refused file leaves the running scene";
  }
  for (int i = 0; i < 3; ++i) e.step(1.0 / 60);  // and what loaded runs
}

// The smallest cycle: the template's only child is an instance of the template itself, reported as
// Loop -> Loop.
constexpr const char* kLoop = R"({"name": "Loop", "children": [{"template": "Loop"}]})";

// The numbers sit just past, or far past, a limit. 2147483648 is one more than the largest int;
// 1e39 fits a double but not a float; 1e309 is more than a double holds, about 1.8e308, and gets a
// message of its own quoting the number; 99999999999999999999 does not fit 64 bits, so an index
// written so cannot be read as an integer.
std::vector<FaultyScene> faulty_scenes() {
  // In the expected paths "?" stands for an entry that is not an object or whose name cannot be
  // read, while an unnamed child goes by "GameObject". A fault inside a template is reported at
  // the instance, under the scene's file name: Zone's child M, placed as Z under P, shows up as
  // P/Z/M. Only the last row sets rest_loads to false.
  return {
      {"NameNotText", R"({"name": 5})", {}, "Bad.json: ?: name: expected a text"},
      {"TagNotText", R"({"name": "A", "tag": []})", {}, "Bad.json: A: tag: expected a text"},
      {"ActiveNotBool", R"({"name": "A", "active": "yes"})", {}, "Bad.json: A: active: expected true or false"},
      {"ObjectNotAnObject", R"(42)", {}, "Bad.json: ?: expected an object"},
      {"ComponentsNotAList",
       R"({"name": "A", "components": {"type": "LoaderProbe"}})",
       {},
       "Bad.json: A: components: expected a list"},
      {"ChildrenNotAList", R"({"name": "A", "children": "B"})", {}, "Bad.json: A: children: expected a list"},
      {"ComponentTypeNotText",
       R"({"name": "A", "components": [{"type": 3}]})",
       {},
       "Bad.json: A: components[0]: expected an object with a \"type\""},
      {"IntFieldText",
       R"({"name": "A", "components": [{"type": "LoaderProbe", "count": "x"}]})",
       {},
       "Bad.json: A: LoaderProbe.count: expected a whole number"},
      {"FieldFaultDeepInTheTree",
       R"({"name": "A", "children": [{"name": "B", "children": [{"name": "C", "components": [{"type": "LoaderProbe", "count": "x"}]}]}]})",
       {},
       "Bad.json: A/B/C: LoaderProbe.count: expected a whole number"},
      {"NotAnObjectDeepInTheTree",
       R"({"name": "A", "children": [{"name": "B", "children": [7]}]})",
       {},
       "Bad.json: A/B/?: expected an object"},
      {"UnnamedChildFieldFault",
       R"({"name": "A", "children": [{"components": [{"type": "LoaderProbe", "count": "x"}]}]})",
       {},
       "Bad.json: A/GameObject: LoaderProbe.count: expected a whole number"},
      {"OverrideFaultInsideAChild",
       R"({"name": "P", "children": [{"template": "Zone", "name": "Z", "overrides": {"M": {"LoaderProbe.count": "x"}}}]})",
       {{"Zone", R"({"name": "Zone", "children": [{"name": "M", "components": [{"type": "LoaderProbe"}]}]})"}},
       "Bad.json: P/Z/M: LoaderProbe.count: expected a whole number"},
      {"IntFieldHuge",
       R"({"name": "A", "components": [{"type": "LoaderProbe", "count": 99999999999999999999}]})",
       {},
       "Bad.json: A: LoaderProbe.count: expected a whole number from -2147483648 to 2147483647"},
      {"IntFieldPastInt",
       R"({"name": "A", "components": [{"type": "LoaderProbe", "count": 2147483648}]})",
       {},
       "Bad.json: A: LoaderProbe.count: expected a whole number from"},
      {"IntFieldFraction",
       R"({"name": "A", "components": [{"type": "LoaderProbe", "count": 1.5}]})",
       {},
       "Bad.json: A: LoaderProbe.count: expected a whole number"},
      {"FloatFieldPastFloat",
       R"({"name": "A", "components": [{"type": "LoaderProbe", "speed": 1e300}]})",
       {},
       "Bad.json: A: LoaderProbe.speed: number out of range"},
      {"FloatFieldObject",
       R"({"name": "A", "components": [{"type": "LoaderProbe", "speed": {}}]})",
       {},
       "Bad.json: A: LoaderProbe.speed: expected a number"},
      {"TextFieldNumber",
       R"({"name": "A", "components": [{"type": "LoaderProbe", "label": 5}]})",
       {},
       "Bad.json: A: LoaderProbe.label: expected a text"},
      {"VectorFieldPastFloat",
       R"({"name": "A", "components": [{"type": "LoaderProbe", "offset": [1, 1e39, 0]}]})",
       {},
       "Bad.json: A: LoaderProbe.offset: element 1 is out of range"},
      {"PositionStrings", R"({"name": "A", "position": ["a", "b", "c"]})", {}, "Bad.json: A: position: element 0"},
      {"ReferenceNumber",
       R"({"name": "A", "components": [{"type": "LoaderProbe", "other": 5}]})",
       {},
       "Bad.json: A: LoaderProbe.other:"},
      {"ReferenceHugeIndex",
       R"({"name": "A", "components": [{"type": "LoaderProbe", "other": "#99999999999999999999"}]})",
       {},
       "Bad.json: A: LoaderProbe.other: no object at \"#99999999999999999999\""},
      {"ReferenceHugeChildIndex",
       R"({"name": "A", "components": [{"type": "LoaderProbe", "other": "Good/#99999999999999999999"}]})",
       {},
       "Bad.json: A: LoaderProbe.other: no object at \"Good/#99999999999999999999\""},
      {"ListFieldNotAList",
       R"({"name": "A", "components": [{"type": "LoaderProbe", "levels": 3}]})",
       {},
       "Bad.json: A: LoaderProbe.levels:"},
      {"EventListNotAList",
       R"({"name": "A", "components": [{"type": "LoaderProbe", "onDone": "x"}]})",
       {},
       "Bad.json: A: LoaderProbe.onDone:"},
      {"BindingTargetNumber",
       R"({"name": "A", "components": [{"type": "LoaderProbe", "onDone": [{"target": 1, "type": "X", "op": "Y"}]}]})",
       {},
       "Bad.json: A: LoaderProbe.onDone:"},
      {"BindingIntArgPastInt",
       R"({"name": "A", "components": [{"type": "LoaderProbe", "onDone": [{"target": "Good", "type": "LoaderProbe", "op": "Add", "arg": 4294967296}]}]})",
       {},
       "Bad.json: A: LoaderProbe.onDone: binding 0: LoaderProbe.Add takes no argument of that kind"},
      {"BindingFloatArgPastFloat",
       R"({"name": "A", "components": [{"type": "LoaderProbe", "onDone": [{"target": "Good", "type": "LoaderProbe", "op": "Scale", "arg": 1e300}]}]})",
       {},
       "Bad.json: A: LoaderProbe.onDone: binding 0: LoaderProbe.Scale takes no argument of that kind"},
      {"OverrideHugeIndex",
       R"({"template": "Zone", "name": "Z", "overrides": {"#99999999999999999999": {}}})",
       {{"Zone", R"({"name": "Zone", "children": [{"name": "In"}]})"}},
       "Bad.json: Z: overrides[#99999999999999999999]: no object at"},
      {"OverrideFieldWrongType",
       R"({"template": "Zone", "name": "Z", "overrides": {".": {"LoaderProbe.count": [1]}}})",
       {{"Zone", R"({"name": "Zone", "components": [{"type": "LoaderProbe"}]})"}},
       "Bad.json: Z: LoaderProbe.count: expected a whole number"},
      {"OverridesNotAnObject",
       R"({"template": "Zone", "name": "Z", "overrides": [1]})",
       {{"Zone", R"({"name": "Zone"})"}},
       "Bad.json: Z: overrides: expected an object"},
      {"TemplateNameNumber", R"({"template": 5})", {}, "Bad.json: ?: template: expected a template name"},
      {"TemplateComponentsNotAList",
       R"({"template": "T", "name": "A", "components": [{"type": "LoaderProbe"}]})",
       {{"T", R"({"name": "T", "components": "x"})"}},
       "Bad.json: A (template T): components: expected a list"},
      {"InstanceChildrenNotAList",
       R"({"template": "T", "name": "A", "children": 4})",
       {{"T", R"({"name": "T"})"}},
       "Bad.json: A: children: expected a list"},
      {"TemplateNotAnObject",
       R"({"template": "T", "name": "A"})",
       {{"T", "[1, 2]"}},
       "Bad.json: A: template \"T\": expected one object"},
      {"TemplateNumberOverflow",
       R"({"template": "T", "name": "A"})",
       {{"T", R"({"name": "T", "position": [1e309, 0, 0]})"}},
       "Bad.json: A: position: number out of range: 1e309 does not fit a double"},
      {"TemplateContainsItself",
       R"({"template": "Loop", "name": "A"})",
       {{"Loop", kLoop}},
       "template \"Loop\" contains itself (Loop -> Loop); left out"},
      {"TemplatesContainEachOther",
       R"({"template": "Ping", "name": "A"})",
       {{"Ping", R"({"name": "Ping", "children": [{"template": "Pong"}]})"},
        {"Pong", R"({"name": "Pong", "children": [{"name": "Deeper", "children": [{"template": "Ping"}]}]})"}},
       "template \"Ping\" contains itself (Ping -> Pong -> Ping)"},
      {"TemplateRootIsItself",
       R"({"template": "Self", "name": "A"})",
       {{"Self", R"({"template": "Self"})"}},
       "template \"Self\" contains itself"},
      {"ObjectsNestTooDeep", nested_objects(100), {}, "objects nest deeper than 64 levels"},
      {"ValuesNestTooDeep",
       R"({"name": "A", "components": [{"type": "LoaderProbe", "levels": )" + nested_arrays(200000) + "}]}",
       {},
       "Bad.json: A: LoaderProbe.levels: values nest deeper than 256 levels; left out"},
      {"ObjectsNestFarTooDeep", nested_objects(100000), {}, "objects nest deeper than 64 levels"},
      {"TemplateValuesNestTooDeep",
       R"({"template": "Deep", "name": "A"})",
       {{"Deep", R"({"name": "Deep", "position": )" + nested_arrays(100000) + "}"}},
       "Bad.json: A: position: values nest deeper than 256 levels; left out"},
      {"NumberOverflow",
       R"({"name": "A", "position": [1e309, 0, 0]})",
       {},
       "Bad.json: A: position: number out of range: 1e309 does not fit a double"},
      {"FieldNumberOverflow",
       R"({"name": "A", "components": [{"type": "LoaderProbe", "count": -2e400}]})",
       {},
       "Bad.json: A: LoaderProbe.count: number out of range: -2e400 does not fit a double"},
      {"NotJsonAfterAnOverflow", R"({"name": "A", "position": [1e309, 0, 0]}, nonsense)", {}, "not valid JSON", false},
  };
}

// ValuesIn copies the rows, so the temporary vector may go. The lambda names each test after its
// row, which lets a single fault be run by a filter.
INSTANTIATE_TEST_SUITE_P(Table, SceneLoaderFaults, ::testing::ValuesIn(faulty_scenes()),
                         [](const auto& info) { return info.param.name; });

TEST(SceneLoader, RealisticNestingStillLoads) {
  AssetDir dir;
  // Sixty levels and the Leaf make 61, just under the 64 at which the loader starts to leave
  // objects out.
  dir.write("scenes/S.json", R"({"objects": [)" + nested_objects(60) + "]}");
  EngineConfig config;
  config.asset_dir = dir.root.string();
  Engine e(config);
  ASSERT_TRUE(e.load_scene_file((dir.root / "scenes/S.json").string(), "S"));
  // front() on an empty list would be undefined, but GoogleTest evaluates what is streamed only
  // when the check fails, and then there is an error to show.
  EXPECT_TRUE(e.load_errors().empty()) << e.load_errors().front();
  // Leaf is the deepest object, so finding it shows that no level above was dropped.
  EXPECT_NE(e.find_any("Leaf"), nullptr);
}

// A scene loaded again builds the same objects from what it expanded the first time, until a
// template file it read changes.
TEST(SceneLoader, LoadingAgainBuildsTheSameUntilATemplateChanges) {
  AssetDir dir;
  // Zone brings in Marker, so the scene depends on a second file that its own text names only in
  // an override.
  auto probe = [](int count) {
    return R"({"name": "Zone", "components": [{"type": "LoaderProbe", "count": )" + std::to_string(count) +
           R"(}], "children": [{"template": "Marker"}]})";
  };
  dir.write("templates/Zone.json", probe(1));
  dir.write("templates/Marker.json", R"({"name": "Marker", "components": [{"type": "LoaderProbe", "count": 5}]})");
  dir.write("scenes/Other.json", R"({"objects": [{"name": "Other"}]})");
  // Z1 overrides the count of the Marker inside it, and Z2 adds a child of its own beside the one
  // from its template. That makes three Zones with a Marker each, six probes in all.
  dir.write("scenes/S.json", R"({"objects": [
      {"template": "Zone", "name": "Z1", "overrides": {"Marker": {"LoaderProbe.count": 6}}},
      {"template": "Zone", "name": "Z2", "children": [{"template": "Zone", "name": "Inner"}]}]})");
  EngineConfig config;
  config.asset_dir = dir.root.string();
  Engine e(config);
  // Each probe's path and count, in the order the scene holds them.
  auto built = [&] {
    // Another scene comes first, so that each call builds S anew in place of something else.
    e.load_scene_file((dir.root / "scenes/Other.json").string(), "Other");
    e.load_scene_file((dir.root / "scenes/S.json").string(), "S");
    std::vector<std::string> out;
    for (LoaderProbe* p : e.find_objects_of_type<LoaderProbe>(true))
      out.push_back(p->object()->path() + "=" + std::to_string(p->count));
    return out;
  };
  // Children from the template come before those the instance adds, hence Z2/Marker ahead of
  // Z2/Inner. The 6 is Z1's override; the other Markers keep the template's 5.
  const std::vector<std::string> first = {"Z1=1",        "Z1/Marker=6", "Z2=1",
                                          "Z2/Marker=5", "Z2/Inner=1",  "Z2/Inner/Marker=5"};
  EXPECT_EQ(built(), first);
  EXPECT_EQ(built(), first);
  dir.write("templates/Zone.json", probe(12));  // a different size, whatever the clock's grain
  // The new 12 reaches all three Zones, the nested one included, while the override of 6 still
  // holds.
  EXPECT_EQ(built(), (std::vector<std::string>{"Z1=12", "Z1/Marker=6", "Z2=12", "Z2/Marker=5", "Z2/Inner=12",
                                               "Z2/Inner/Marker=5"}));
  // This file is read only by way of Zone, so the change has to be noticed through a template
  // inside a template.
  std::filesystem::remove(dir.root / "templates/Marker.json");
  // Only the Markers are missing; the Zones that contained them still load.
  EXPECT_EQ(built(), (std::vector<std::string>{"Z1=12", "Z2=12", "Z2/Inner=12"}));
  EXPECT_FALSE(e.load_errors().empty());
}

// A template that loaded clean and is edited to hold a number no double holds is reported at its
// field on the next load of the same scene; the instance's overrides still win.
TEST(SceneLoader, AValueEditedOutOfRangeBetweenLoadsIsReported) {
  AssetDir dir;
  // Takes the speed as text because 1e309 could not be passed as a double.
  auto marker = [](const std::string& speed) {
    return R"({"name": "Marker", "components": [{"type": "LoaderProbe", "count": 5, "speed": )" + speed + "}]}";
  };
  dir.write("templates/Marker.json", marker("2"));
  dir.write("scenes/Other.json", R"({"objects": [{"name": "Other"}]})");
  // The key "." means the instance's root object. The overrides set label and count but not speed,
  // so speed shows what came from the template.
  dir.write("scenes/S.json", R"({"objects": [{"template": "Marker", "name": "M",
      "overrides": {".": {"LoaderProbe.label": "x", "LoaderProbe.count": 6}}}]})");
  EngineConfig config;
  config.asset_dir = dir.root.string();
  Engine e(config);
  // Gives null if M did not load, so the caller's ASSERT fails instead of the test crashing. A
  // pointer from an earlier call belongs to a scene since replaced, so it must be fetched again
  // after each load.
  auto load = [&] {
    e.load_scene_file((dir.root / "scenes/Other.json").string(), "Other");
    e.load_scene_file((dir.root / "scenes/S.json").string(), "S");
    SceneObject* m = e.find("M");
    return m ? m->get_component<LoaderProbe>() : nullptr;
  };
  LoaderProbe* p = load();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(e.load_errors().empty()) << e.load_errors().front();
  // The 6 is the override winning over the template's 5; the speed of 2 comes from the template.
  EXPECT_EQ(std::make_tuple(p->count, p->speed, p->label), std::make_tuple(6, 2.0f, std::string("x")));

  dir.write("templates/Marker.json", marker("1e309"));
  p = load();
  ASSERT_NE(p, nullptr);
  // Exactly one: the first load was clean and the list keeps errors between loads, so this one
  // comes from the edited number.
  ASSERT_EQ(e.load_errors().size(), 1u);
  // The number stands in Marker.json, yet the error names the scene file and the instance M.
  EXPECT_EQ(e.load_errors()[0], (dir.root / "scenes/S.json").string() +
                                    ": M: LoaderProbe.speed: number out of range: 1e309 does not fit a double");
  // Speed is back at the field's default of 0 and not the 2 of the first load, so no old value
  // lingers. The overrides apply as before.
  EXPECT_EQ(std::make_tuple(p->count, p->speed, p->label), std::make_tuple(6, 0.0f, std::string("x")));
}

// A template is a cycle only if it turns up inside its own expansion. Inner is a Zone below a
// Zone, but it is the scene that puts it there, in Z2's own children, and not Zone.json, so it
// must load.
TEST(SceneLoader, ATemplateUsedTwiceSideBySideIsNoCycle) {
  AssetDir dir;
  dir.write("templates/Zone.json", R"({"name": "Zone", "children": [{"template": "Marker"}]})");
  dir.write("templates/Marker.json", R"({"name": "Marker"})");
  dir.write("scenes/S.json", R"({"objects": [{"template": "Zone", "name": "Z1"}, {"template": "Zone", "name": "Z2",
      "children": [{"template": "Zone", "name": "Inner"}]}]})");
  EngineConfig config;
  config.asset_dir = dir.root.string();
  Engine e(config);
  ASSERT_TRUE(e.load_scene_file((dir.root / "scenes/S.json").string(), "S"));
  EXPECT_TRUE(e.load_errors().empty()) << e.load_errors().front();
  // The deepest object: found only if Inner was expanded in full, down to its own Marker.
  EXPECT_NE(e.find_any("Z2/Inner/Marker"), nullptr);
}

}  // namespace
