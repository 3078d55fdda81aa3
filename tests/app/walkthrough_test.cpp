// Every level's walkthrough, played in-process, and what a player sees on the way: a task button
// only while a zone of its kind is current, and used zones leave nothing behind on the floor or on
// the mini-map.
#include <gtest/gtest.h>

#include <string>

#include "app/script.h"
#include "gameplay/GameManager.h"
#include "gameplay/PlayerConditioner.h"
#include "platform/assets/mesh_primitive.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/ui/map_marker.h"
#include "torvane_paths.h"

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

// A task button on screen while no zone of its kind is current: a press would work on a stale zone.
std::string stale_buttons(const platform::Engine& engine) {
  const GameManager* gm = GameManager::instance;
  const PlayerConditioner* pc = PlayerConditioner::instance;
  if (!gm || !pc) return "";
  const SceneObject* zone = pc->COL.get();
  std::string out;
  for (const auto& [button, kind] :
       {std::pair{gm->actionbtn.get(), "InteractCube"}, std::pair{gm->toolsbtn.get(), "ToolsCube"},
        std::pair{gm->clientInteraction_btn.get(), "ClientCube"}}) {
    if (!button || !button->active_self()) continue;
    const auto* c = zone ? zone->get_component<platform::BoxCollider>() : nullptr;
    if (!zone || zone->name() != kind || !zone->active_in_hierarchy() || !c || !c->enabled())
      out += button->name() + " shows with " + (zone ? zone->path() : std::string("no zone")) + " current at " +
             std::to_string(engine.time()) + " s";
  }
  return out;
}

class Walkthrough : public ::testing::TestWithParam<int> {
 protected:
  platform::Engine engine;
  app::ScriptRunner runner{engine};
};

TEST_P(Walkthrough, WinsWithButtonsThatMatchTheZoneAndLeavesNoUsedZoneBehind) {
  std::string error;
  runner.set_output([](const std::string&) {});
  std::string first_stale;
  runner.set_frame_observer([&] {
    if (first_stale.empty()) first_stale = stale_buttons(engine);
  });
  ASSERT_TRUE(runner.run_file(walkthrough(GetParam()), error)) << error;
  EXPECT_EQ(first_stale, "");
  EXPECT_EQ(leftovers(engine), "");
}

INSTANTIATE_TEST_SUITE_P(Levels, Walkthrough, ::testing::Range(0, 10),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
