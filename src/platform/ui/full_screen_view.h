// A view that covers the whole screen the way a phone's full-screen ad does (the in-house ad's
// panel): while it is active and enabled, the game is held (Engine::hold_game).
#pragma once
#include "platform/core/behaviour.h"
#include "platform/core/type_builder.h"

namespace platform {

class FullScreenView : public Behaviour {
  TORVANE_TYPE(FullScreenView)
 public:
  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;
};

}  // namespace platform
