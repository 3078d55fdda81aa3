// A diagnostics behaviour for the engine's own test scene: counts what the runner's commands do.
#pragma once
#include "platform/core/behaviour.h"
#include "platform/physics/collider.h"
#include "platform/ui/ui.h"

class EngineTestProbe : public platform::Behaviour {
  TORVANE_TYPE(EngineTestProbe)
 public:
  int counter = 0;
  int entered = 0;
  std::string lastZone;
  platform::Ref<platform::Text> label;
  std::vector<platform::Ref<platform::SceneObject>> targets;

  void Tick();
  void Add(int n);
  void SetLabel(std::string text);
  void Pause();
  void TickLater();
  void update() override;
  void on_gui() override;
  void on_trigger_enter(platform::BoxCollider& other) override;
  void on_application_focus(bool focused) override;
  int focus_changes = 0;
};
