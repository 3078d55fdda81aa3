// On an in-house full-screen image: shows the extra in-house views on about one opening in three,
// and keeps them shown once they are.
#pragma once
#include "platform/core/behaviour.h"

class BigImageController : public platform::Behaviour {
  TORVANE_TYPE(BigImageController)
 public:
  int mine = 0;                                  // the last draw, 0 to 2
  platform::Ref<platform::SceneObject> inhouse;  // child 1 of "IH_Complete"

  void on_enable() override;
};
