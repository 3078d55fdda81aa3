// The play-screen controls and the two placements of the player at a zone.
#include "gameplay/GameManager.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

using gameplay::set_active;

namespace {

platform::Image* image_of(const platform::Ref<platform::SceneObject>& o) {
  return o ? o->get_component<platform::Image>() : nullptr;
}

void set_touchable(const platform::Ref<platform::SceneObject>& o, bool on) {
  if (platform::Image* img = image_of(o)) img->raycastTarget = on;
}

void set_interactable(const platform::Ref<platform::SceneObject>& o, bool on) {
  if (auto* b = o ? o->get_component<platform::Button>() : nullptr) b->interactable = on;
}

}  // namespace

// Disabling the joystick's images is what switches the joystick off.
void GameManager::set_joystick_images(bool enabled) {
  if (platform::Image* img = image_of(joystickbase)) img->set_enabled(enabled);
  if (platform::Image* img = image_of(joystickball)) img->set_enabled(enabled);
}

void GameManager::UIStatus(bool status) {
  set_active(runbtn, status);
  set_active(pausebtn, status);
  set_active(time, status);
  set_joystick_images(status);
  if (PlayerAnim) PlayerAnim->SetBool("Run", false);
}

void GameManager::Controls_Off() {
  set_interactable(runbtn, false);
  set_touchable(joystickbase, false);
  set_touchable(joystickball, false);
  set_joystick_images(false);
  if (PlayerAnim) PlayerAnim->SetBool("Run", false);
}

// "Run" is left as it is: the run button's own release clears it.
void GameManager::Controls_On() {
  set_interactable(runbtn, true);
  set_joystick_images(true);
  set_touchable(joystickbase, true);
  set_touchable(joystickball, true);
}

void GameManager::RestorePlayerControls() {
  set_active(longInteractbtn, false);
  if (LongSlider) LongSlider->object()->set_active(false);
  set_active(runbtn, true);
  set_joystick_images(true);
  gameplay::set_collider_enabled(COL, false);  // the finished long-press zone
}

void GameManager::RunOn() {
  if (PlayerAnim) PlayerAnim->SetBool("Run", true);
}

void GameManager::RunOff() {
  if (PlayerAnim) PlayerAnim->SetBool("Run", false);
}

// At the zone's x and z, keeping the player's own height, turned as the zone is.
void GameManager::AlignPlayerToZone(platform::SceneObject* zone) {
  if (!zone || !Player) return;
  platform::Vec3 p = zone->position();
  Player->set_position({p.x, Player->position().y, p.z});
  Player->set_rotation(zone->rotation());
}

// Facing the zone's heading, upright.
void GameManager::FaceZoneYaw(platform::SceneObject* zone) {
  if (!zone || !Player) return;
  platform::Vec3 e = zone->euler_angles();
  Player->set_euler_angles({0, e.y, e.z});
}
