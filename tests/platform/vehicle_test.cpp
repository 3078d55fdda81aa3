// The vehicle package's car: its wheels hang their suspension distance below their mounts.
#include "platform/physics/vehicle.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"

using namespace platform;

namespace {

TEST(CarController, WheelHangsItsSuspensionDistanceBelowItsMount) {
  Engine engine;
  SceneObject* body = engine.create_object("Car");
  auto* car = body->add_component<CarController>();
  std::vector<WheelCollider*> wheels;
  for (float y : {-0.35f, -0.35f, -0.45f, -0.45f}) {
    SceneObject* w = engine.create_object("Wheel", body);
    w->set_local_position({0, y, 0});
    auto* c = w->add_component<WheelCollider>();
    c->suspensionDistance = y < -0.4f ? 0.2f : 0.1f;
    car->wheelColliders.emplace_back(c);
    wheels.push_back(c);
  }
  engine.step(engine.fixed_delta_time());
  EXPECT_FLOAT_EQ(wheels[2]->object()->local_position().y, -0.45f);  // as the scene placed it

  car->wheel(CarController::Wheel::RearLeft)->suspensionDistance = 0.1f;
  engine.step(engine.fixed_delta_time());
  EXPECT_FLOAT_EQ(wheels[2]->object()->local_position().y, -0.35f);  // level with the front
  EXPECT_FLOAT_EQ(wheels[3]->object()->local_position().y, -0.45f);
  EXPECT_EQ(car->wheel(CarController::Wheel::RearRight), wheels[3]);
}

}  // namespace
