// The mini-map: markers placed around the player on a map turned so that a given heading is up
// (north, as the shell draws it), and the bearings of the player's arrow and the view's wedge.
#include <gtest/gtest.h>

#include "app/render/minimap.h"
#include "platform/core/engine.h"
#include "platform/ui/map_marker.h"

namespace {

class MinimapTest : public ::testing::Test {
 protected:
  platform::MapMarker* marker(const char* name, platform::Vec3 at) {
    platform::SceneObject* o = engine.create_object(name);
    o->set_position(at);
    return o->add_component<platform::MapMarker>();
  }
  platform::Engine engine;
};

TEST_F(MinimapTest, UpIsWhereTheCameraLooks) {
  marker("Ahead", {0, 0, 10});
  marker("Right", {10, 0, 0});
  // Looking along +z: ahead is up, +x is to the right (left-handed, y up).
  auto dots = render::minimap_dots(engine, {0, 0, 0}, {0, 0, 1}, 20);
  ASSERT_EQ(dots.size(), 2u);
  EXPECT_NEAR(dots[0].x, 0, 1e-5f);
  EXPECT_NEAR(dots[0].y, 0.5f, 1e-5f);
  EXPECT_NEAR(dots[1].x, 0.5f, 1e-5f);
  EXPECT_NEAR(dots[1].y, 0, 1e-5f);
  // Turned to look along +x, the marker on +x is now ahead.
  dots = render::minimap_dots(engine, {0, 0, 0}, {1, 0, 0}, 20);
  EXPECT_NEAR(dots[1].y, 0.5f, 1e-5f);
  EXPECT_NEAR(dots[0].x, -0.5f, 1e-5f);
}

TEST_F(MinimapTest, FarMarkersSitOnTheRimAndHiddenOnesAreLeftOut) {
  marker("Far", {0, 0, 100});
  marker("Cleared", {1, 0, 1})->set_enabled(false);
  platform::MapMarker* inactive = marker("Inactive", {2, 0, 2});
  inactive->object()->set_active(false);
  auto dots = render::minimap_dots(engine, {0, 0, 0}, {0, 0, 1}, 25);
  ASSERT_EQ(dots.size(), 1u);
  EXPECT_TRUE(dots[0].clamped);
  EXPECT_NEAR(dots[0].y, 1.0f, 1e-5f);
}

TEST(MinimapBearing, ClockwiseFromNorth) {
  struct Case {
    platform::Vec3 direction;
    float degrees;
  };
  for (Case c :
       {Case{{0, 0, 1}, 0}, Case{{1, 0, 0}, 90}, Case{{0, 0, -1}, 180}, Case{{-1, 0, 0}, -90}, Case{{1, -0.5f, 1}, 45}})
    EXPECT_NEAR(render::minimap_bearing(c.direction) * platform::kRadToDeg, c.degrees, 1e-3f)
        << c.direction.x << " " << c.direction.z;
}

}  // namespace
