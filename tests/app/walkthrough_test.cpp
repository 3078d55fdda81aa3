// Every level's walkthrough, played in-process, and what a player sees on the way: used zones
// leave nothing behind on the floor or on the mini-map.
#include <gtest/gtest.h>

#include <string>

#include "app/script.h"
#include "platform/assets/mesh_primitive.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/ui/map_marker.h"

namespace {

using platform::SceneObject;

std::string walkthrough(int level) {
  return std::string(TORVANE_TEST_DIR) + "/scenarios/walkthrough_level" + std::to_string(level) + ".txt";
}

// A trigger whose collider is off has been used.
bool is_used_zone(const SceneObject& o) {
  const auto* c = o.get_component<platform::BoxCollider>();
  return c && c->isTrigger && !c->enabled() && o.active_in_hierarchy();
}

// What a used zone still shows: its mini-map marker, its floor patch, its indicator.
std::string leftovers(const platform::Engine& engine) {
  std::string out;
  for (const auto* c : engine.find_objects_of_type<platform::BoxCollider>()) {
    const SceneObject& zone = *c->object();
    if (!is_used_zone(zone)) continue;
    if (const auto* m = zone.get_component<platform::MapMarker>(); m && m->enabled())
      out += zone.path() + " keeps its marker\n";
    if (const auto* p = zone.get_component<platform::MeshPrimitive>(); p && p->enabled() && p->glow)
      out += zone.path() + " keeps its floor patch\n";
    if (const SceneObject* i = zone.find_child("Indicator"); i && i->active_in_hierarchy())
      out += zone.path() + " keeps its indicator\n";
  }
  return out;
}

class Walkthrough : public ::testing::TestWithParam<int> {
 protected:
  platform::Engine engine;
  app::ScriptRunner runner{engine};
};

TEST_P(Walkthrough, WinsAndLeavesNoUsedZoneBehind) {
  std::string error;
  runner.set_output([](const std::string&) {});
  ASSERT_TRUE(runner.run_file(walkthrough(GetParam()), error)) << error;
  EXPECT_EQ(leftovers(engine), "");
}

INSTANTIATE_TEST_SUITE_P(Levels, Walkthrough, ::testing::Range(0, 10),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
