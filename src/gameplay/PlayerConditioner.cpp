// The player's zone handler. Zones are told apart by their exact object name.
#include "gameplay/PlayerConditioner.h"

#include <algorithm>

#include "gameplay/GameManager.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"

PlayerConditioner* PlayerConditioner::instance = nullptr;

void PlayerConditioner::reflect(platform::TypeBuilder<PlayerConditioner>& t) {
  t.field("COL", &PlayerConditioner::COL);
  t.op("CarOnPosition", &PlayerConditioner::CarOnPosition);
}
TORVANE_REGISTER(PlayerConditioner)

namespace {

// Seconds the lowered car takes to reach the floor.
constexpr double kCarLoweringSeconds = 2.23;

bool is_wheel_level(int level) {
  return level == 0 || level == 2 || level == 9;
}

bool is_button_zone(const std::string& name) {
  return name == "InteractCube" || name == "ToolsCube" || name == "ClientCube";
}

}  // namespace

void PlayerConditioner::awake() {
  instance = this;
}
void PlayerConditioner::start() {
  instance = this;
}

void PlayerConditioner::on_destroy() {
  if (instance == this) instance = nullptr;
}

bool PlayerConditioner::offer(platform::SceneObject* zone) {
  GameManager* gm = GameManager::instance;
  const std::string& name = zone->name();
  if (name == "InteractCube") {
    // In the wheel levels a zone answers only once a tool is in hand, and while a part is carried
    // only the places where it can be put down answer.
    if (is_wheel_level(gm->CurrentLevel)) {
      if (!gm->ToolPicked) return false;
      if (gm->ObjectPicked && !zone->compare_tag("OldTireDropPlace")) return false;
    }
    COL = zone;
    gameplay::set_active(gm->actionbtn, true);
    return true;
  }
  if (name == "ToolsCube") {
    if (gm->ToolPicked) return false;
    COL = zone;
    gameplay::set_active(gm->toolsbtn, true);
    return true;
  }
  if (name == "ClientCube") {
    COL = zone;
    gameplay::set_active(gm->clientInteraction_btn, true);
    return true;
  }
  return false;
}

// Hazard: this runs while the engine walks its contact list; zone colliders are only disabled
// here (the engine ends their contacts with an exit on the next step), never destroyed.
void PlayerConditioner::on_trigger_enter(platform::BoxCollider& other) {
  GameManager* gm = GameManager::instance;
  platform::SceneObject* zone = other.object();
  if (!gm || !zone) return;
  const std::string& name = zone->name();

  if (is_button_zone(name)) {
    inside_.emplace_back(&other);
    offer(zone);
    // Coming back to the table after level 3's lift lowers the car, once.
    if (name == "ToolsCube" && gm->CurrentLevel == 3 && gm->LevelTaskDone >= 1 && !gm->CarOriginalPos) {
      gm->LiftCarDown = true;
      gm->CarOriginalPos = true;
      invoke("CarOnPosition", kCarLoweringSeconds);
    }
  } else if (name == "LongInteractable") {
    COL = zone;
    gameplay::clear_marker(zone);
    gameplay::set_child_active(zone, 0, false);
    gameplay::set_active(gm->longInteractbtn, true);
    if (gm->LongSlider) gm->LongSlider->object()->set_active(true);
    gameplay::set_active(gm->runbtn, false);
    gm->set_joystick_images(false);
    gm->AlignPlayerToZone(zone);
  } else if (name == "BrakeWeldDone") {
    // Runs once: the zone switches its own collider off.
    gameplay::set_collider_enabled(zone, false);
    gameplay::clear_marker(zone);
    gm->LiftCarDown = true;
    gm->CarOriginalPos = true;
    invoke("CarOnPosition", kCarLoweringSeconds);
    gameplay::set_child_active(zone, 0, false);
  }
}

// Leaving any action, tools or client zone hides all their buttons, even while the player still
// stands in another zone; update() offers that one again.
void PlayerConditioner::on_trigger_exit(platform::BoxCollider& other) {
  GameManager* gm = GameManager::instance;
  platform::SceneObject* zone = other.object();
  inside_.erase(std::remove_if(inside_.begin(), inside_.end(), [](const auto& c) { return !c; }), inside_.end());
  auto it = std::find_if(inside_.begin(), inside_.end(), [&](const auto& c) { return c.get() == &other; });
  if (it != inside_.end()) inside_.erase(it);
  if (!gm || !zone) return;
  if (!is_button_zone(zone->name())) return;
  // Another collider of the player's body still touches the zone: the player has not left it.
  if (std::any_of(inside_.begin(), inside_.end(), [&](const auto& c) { return c.get() == &other; })) return;
  gameplay::set_active(gm->actionbtn, false);
  gameplay::set_active(gm->ToolsPanel, false);
  gameplay::set_active(gm->toolsbtn, false);
  gameplay::set_active(gm->clientInteraction_btn, false);
  COL = nullptr;
}

void PlayerConditioner::update() {
  GameManager* gm = GameManager::instance;
  if (!gm || inside_.empty()) return;
  // A current zone that has been switched off (a finished step, a finished hold) no longer holds
  // the buttons back.
  if (COL) {
    auto* c = COL->get_component<platform::BoxCollider>();
    if (c && c->is_active_and_enabled()) return;
  }
  // The newest contact first: the zone the player walked onto last is the one under the feet.
  for (auto it = inside_.rbegin(); it != inside_.rend(); ++it) {
    platform::BoxCollider* c = it->get();
    // A zone switched off this frame still has its contact until the next step's exit.
    if (!c || !c->is_active_and_enabled() || !c->object()) continue;
    if (offer(c->object())) return;
  }
}

void PlayerConditioner::CarOnPosition() {
  GameManager* gm = GameManager::instance;
  if (!gm) return;
  gm->LiftCarDown = false;
  if (gm->CurrentLevel != 3) {
    engine().log().info("LevelComplete");
    gm->LevelCompleteAfterTime();
  }
}
