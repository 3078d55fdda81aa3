// A coat of paint that goes on a panel where the gun sweeps: the panel grows from one edge
// across its length while a spray effect is on (or follows a long-press slider), so a side of
// the car turns colour under the spray, not all at once.
#pragma once
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/ui/ui.h"

class PaintCoat : public platform::Behaviour {
  TORVANE_TYPE(PaintCoat)
 public:
  // While any of these is active in the scene, the coat goes on (one spray per mechanic).
  std::vector<platform::Ref<platform::SceneObject>> sprays;
  float seconds = 3.5f;  // to cover the whole panel
  // When set, the coat covers as much of the panel as this slider is full instead.
  platform::Ref<platform::Slider> progressSlider;
  // When set too, the slider is followed only while this task zone is active (its hold under
  // way); before, the coat is bare, and after, it keeps what it reached. One slider serves every
  // hold of a level, so each part's coat goes on during its own hold only.
  platform::Ref<platform::SceneObject> zone;
  // The direction, in the panel's own axes, the coat spreads in; it starts at the opposite edge.
  platform::Vec3 sweep{1, 0, 0};
  float progress = 0;  // 0 bare to 1 covered

  void start() override;
  void update() override;

 private:
  void apply();
  platform::Vec3 rest_position_{};
  platform::Vec3 rest_scale_{1, 1, 1};
  bool started_ = false;
};
