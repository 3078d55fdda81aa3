// The paint coat: it covers its panel from one edge as the spray runs (or as the hold fills),
// keeps what it covered while the spray is off, and never goes past the panel.
#include <gtest/gtest.h>

#include "platform/assets/mesh_primitive.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "presentation/PaintCoat.h"

namespace {

struct Coat {
  platform::Engine engine;
  platform::SceneObject* spray = nullptr;
  platform::SceneObject* panel = nullptr;
  platform::MeshPrimitive* look = nullptr;
  PaintCoat* coat = nullptr;

  // A 4 m panel along z centred at z = 1, painted towards +z over 2 s.
  Coat() {
    spray = engine.create_object("Spray");
    spray->set_active(false);
    panel = engine.create_object("Panel");
    panel->set_local_position({0, 0, 1});
    look = panel->add_component<platform::MeshPrimitive>();
    look->size = {0.02f, 0.6f, 4};
    coat = panel->add_component<PaintCoat>();
    coat->sprays = {spray};
    coat->seconds = 2;
    coat->sweep = {0, 0, 1};
  }
  void Seconds(double s) {
    for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) engine.step(1.0 / 60);
  }
  // Where the painted strip starts and ends along z.
  float from() const { return panel->position().z - look->size.z * panel->local_scale().z / 2; }
  float to() const { return panel->position().z + look->size.z * panel->local_scale().z / 2; }
};

TEST(PaintCoat, CoversThePanelFromItsStartingEdgeWhileTheSprayRuns) {
  Coat c;
  c.Seconds(0.5);
  EXPECT_FALSE(c.look->enabled()) << "no paint before any spray";
  c.spray->set_active(true);
  c.Seconds(1);
  EXPECT_TRUE(c.look->enabled());
  EXPECT_NEAR(c.from(), -1, 0.01) << "the coat starts at the panel's -z edge";
  EXPECT_NEAR(c.to(), 1, 0.05) << "half the panel after half the time";
  c.spray->set_active(false);
  c.Seconds(1);
  EXPECT_NEAR(c.to(), 1, 0.05) << "the coat waits while the spray is off";
  c.spray->set_active(true);
  c.Seconds(3);
  EXPECT_NEAR(c.from(), -1, 0.01);
  EXPECT_NEAR(c.to(), 3, 0.01) << "the whole panel and no further";
}

TEST(PaintCoat, FollowsAHoldSliderWhenGivenOne) {
  Coat c;
  platform::SceneObject* s = c.engine.create_object("LongSlider");
  auto* slider = s->add_component<platform::Slider>();
  c.coat->progressSlider = slider;
  c.spray->set_active(true);  // the slider decides, not the spray
  c.Seconds(0.5);
  EXPECT_FALSE(c.look->enabled());
  slider->set_value(0.25f);
  c.Seconds(0.1);
  EXPECT_NEAR(c.to() - c.from(), 1, 0.01);
  slider->set_value(1);
  c.Seconds(0.1);
  EXPECT_NEAR(c.to() - c.from(), 4, 0.01);
}

// One slider serves a level's every hold: a coat tied to its task zone stays bare through the
// holds before its own, follows the slider during it, and keeps its coat once the zone closes
// and the slider starts again from empty for the next task.
TEST(PaintCoat, TiedToItsZoneFollowsOnlyItsOwnHold) {
  Coat c;
  platform::SceneObject* s = c.engine.create_object("LongSlider");
  auto* slider = s->add_component<platform::Slider>();
  platform::SceneObject* zone = c.engine.create_object("Zone");
  zone->set_active(false);
  c.coat->progressSlider = slider;
  c.coat->zone = zone;
  slider->set_value(0.8f);  // an earlier hold (the weld) fills the same slider
  c.Seconds(0.1);
  EXPECT_FALSE(c.look->enabled()) << "painted during another task's hold";
  slider->set_value(0);
  zone->set_active(true);
  c.Seconds(0.1);
  EXPECT_FALSE(c.look->enabled());
  slider->set_value(0.5f);
  c.Seconds(0.1);
  EXPECT_NEAR(c.to() - c.from(), 2, 0.01) << "half the panel at half the hold";
  slider->set_value(1);
  c.Seconds(0.1);
  zone->set_active(false);
  slider->set_value(0);
  c.Seconds(0.1);
  EXPECT_NEAR(c.to() - c.from(), 4, 0.01) << "the finished coat went when the slider emptied";
}

}  // namespace
