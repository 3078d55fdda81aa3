// Scene and template files read ahead: the engine hands out a document read ahead only while the
// file is still the one that was read; any other file is read where it is asked for.
#include "platform/core/json_preload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene_loader.h"

using namespace platform;

namespace {

struct AfterReadAhead {
  std::string name;
  std::string before;                // the file when it is read ahead
  std::optional<std::string> after;  // the file when the game asks for it (nullopt: removed)
};

TEST(JsonPreload, TheGameGetsTheFileAsItIsWhenItAsks) {
  const std::vector<AfterReadAhead> cases = {
      {"Unchanged", R"({"name": "A"})", R"({"name": "A"})"}, {"Rewritten", R"({"name": "A"})", R"({"name": "Longer"})"},
      {"Broken", R"({"name": "A"})", R"({"name": )"},        {"Mended", R"({"name": )", R"({"name": "A"})"},
      {"Removed", R"({"name": "A"})", std::nullopt},
  };
  char tmpl[] = "/tmp/torvane-preload-XXXXXX";
  const std::filesystem::path root = mkdtemp(tmpl);
  std::filesystem::create_directories(root / "templates");
  std::filesystem::create_directories(root / "scenes");
  auto path_of = [&](const AfterReadAhead& c) { return (root / "templates" / (c.name + ".json")).string(); };
  for (const auto& c : cases) std::ofstream(path_of(c)) << c.before;
  EngineConfig config;
  config.asset_dir = root.string();
  Engine e(config);
  e.service<JsonPreload>().preload_scenes_and_templates();
  e.service<JsonPreload>().settle();
  for (const auto& c : cases)
    if (c.after)
      std::ofstream(path_of(c)) << *c.after;
    else
      std::filesystem::remove(path_of(c));

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json direct;
    std::string direct_error, error;
    const bool readable = SceneLoader::read_json_file(path_of(c), direct, direct_error);
    std::shared_ptr<const nlohmann::json> doc = e.json_file(path_of(c), error);
    ASSERT_EQ(doc != nullptr, readable) << error;
    if (readable)
      EXPECT_EQ(*doc, direct);
    else
      EXPECT_EQ(error, direct_error);
  }
  std::filesystem::remove_all(root);
}

}  // namespace
