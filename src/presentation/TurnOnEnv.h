// Switches another object on before its first frame.
#pragma once
#include "platform/core/behaviour.h"

class TurnOnEnv : public platform::Behaviour {
  TORVANE_TYPE(TurnOnEnv)
 public:
  platform::Ref<platform::SceneObject> Env;

  void start() override;
};
