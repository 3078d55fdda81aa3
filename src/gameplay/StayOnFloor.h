// Keeps a zone that belongs to a moving car on the workshop floor: the car's lift raises the
// wheels, but the place where the mechanic stands to work on a wheel stays on the ground, so its
// disc is seen where it is stood on and its trigger meets the mechanic.
#pragma once
#include <vector>

#include "platform/core/behaviour.h"

class StayOnFloor : public platform::Behaviour {
  TORVANE_TYPE(StayOnFloor)
 public:
  float floorHeight = 0;  // world height of the floor, metres
  // Objects below this one that still rise and sink with the car (a new tyre shown fitted on
  // the wheel), as if this object had not been held down.
  std::vector<platform::Ref<platform::SceneObject>> rising;
  // A zone that stands beside a car instead of below it: the car whose rise above riseFrom (its
  // world height when down, metres) the rising objects follow. Empty: the parent's rise.
  platform::Ref<platform::SceneObject> riseWith;
  float riseFrom = 0;

  void awake() override;
  // Before the physics step that checks contacts, and again before drawing.
  void fixed_update() override;
  void late_update() override;

 private:
  void pin();

  platform::Vec3 home_{};  // local position in the parent as the scene gives it
  std::vector<platform::Vec3> rising_home_;
  bool has_home_ = false;
};
