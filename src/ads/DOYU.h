// The banner holder's behaviour: one holder at a time, its layout by banner style on the first
// frame, and the 35-second refresh of the promoted app.
#pragma once
#include "platform/core/behaviour.h"

class DOYU : public platform::Behaviour {
  TORVANE_TYPE(DOYU)
 public:
  static DOYU* instance;

  void start() override;
  void update() override;
  void on_destroy() override;

  // The refresh cycle, each step scheduling the next whatever it found: 2 + 3 + 30 seconds.
  void Timer3();
  void Timer();
  void Timer2();

 private:
  void drop_child(platform::SceneObject* child);
  bool leaving_ = false;  // family mode: the whole holder goes at the end of its first frame
};
