// Diagnostics behaviour of the engine test scene.
#include "app/EngineTestProbe.h"

#include "platform/core/engine.h"
#include "platform/physics/collider.h"

// Exposes counters, a label and simple operations by name, so a scene test can drive the behaviour
// and read back what happened. Tick(), Add() and the on-screen button all change the same counter,
// while trigger and focus callbacks keep their own counts.
void EngineTestProbe::reflect(platform::TypeBuilder<EngineTestProbe>& t) {
  t.field("counter", &EngineTestProbe::counter)
      .field("entered", &EngineTestProbe::entered)
      .field("lastZone", &EngineTestProbe::lastZone)
      .field("label", &EngineTestProbe::label)
      .field("targets", &EngineTestProbe::targets)
      .field("focus_changes", &EngineTestProbe::focus_changes);
  t.op("Tick", &EngineTestProbe::Tick)
      .op("Add", &EngineTestProbe::Add)
      .op("SetLabel", &EngineTestProbe::SetLabel)
      .op("Pause", &EngineTestProbe::Pause)
      .op("TickLater", &EngineTestProbe::TickLater);
}
TORVANE_REGISTER(EngineTestProbe)

void EngineTestProbe::Tick() {
  ++counter;
}
void EngineTestProbe::Add(int n) {
  counter += n;
}
void EngineTestProbe::SetLabel(std::string text) {
  // Without a label the call does nothing.
  if (label) label->set_text(text);
}
void EngineTestProbe::Pause() {
  engine().set_time_scale(0);
}
void EngineTestProbe::TickLater() {
  // Tick is named by string here, so renaming the method means changing this text too.
  invoke("Tick", 1.0);
}
void EngineTestProbe::update() {
  // Runs every update, so a label set to empty text turns to "ready" again.
  if (label && label->text().empty()) label->set_text("ready");
}
void EngineTestProbe::on_gui() {
  if (engine().gui().button({10, 10, 120, 30}, "Hello")) ++counter;
}
void EngineTestProbe::on_trigger_enter(platform::BoxCollider& other) {
  ++entered;
  lastZone = other.object()->name();
}
void EngineTestProbe::on_application_focus(bool) {
  // The argument is ignored: losing focus and regaining it count as two changes.
  ++focus_changes;
}
