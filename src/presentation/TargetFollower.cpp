// Target handling of the camera rig: auto-targeting the player and choosing the follow step.
#include "presentation/TargetFollower.h"

#include "platform/core/engine.h"
#include "platform/physics/rigidbody.h"

// Keeps a target and calls the derived rig's FollowTarget from one of three entry points: the
// physics step, the late update or a manual call. Start picks the first target and its rigidbody,
// and after that every entry passes through follow_from, which replaces a lost target before it
// compares the entry with m_UpdateType.
void TargetFollower::reflect(platform::TypeBuilder<TargetFollower>& t) {
  t.enum_names<UpdateType>({{"PhysicsStep", 0}, {"AfterFrame", 1}, {"Manual", 2}});
  t.field("m_Target", &TargetFollower::m_Target);
  t.field("m_AutoTargetPlayer", &TargetFollower::m_AutoTargetPlayer);
  t.field("m_UpdateType", &TargetFollower::m_UpdateType);
  t.field("targetRigidbody", &TargetFollower::targetRigidbody);
  t.op("SetTarget", &TargetFollower::SetTarget);
  t.op("FindAndTargetPlayer", &TargetFollower::FindAndTargetPlayer);
  t.op("ManualUpdate", &TargetFollower::ManualUpdate);
}
TORVANE_REGISTER(TargetFollower)

void TargetFollower::SetTarget(platform::SceneObject* newTransform) {
  m_Target = newTransform;
}

void TargetFollower::FindAndTargetPlayer() {
  // Goes through the virtual SetTarget, so a rig that overrides it also sees automatic changes.
  // When no tagged object is found the old target stays.
  if (platform::SceneObject* player = engine().find_with_tag("Player")) SetTarget(player);
}

void TargetFollower::start() {
  if (m_AutoTargetPlayer) FindAndTargetPlayer();
  if (m_Target) targetRigidbody = m_Target->get_component<platform::Rigidbody>();
}

void TargetFollower::fixed_update() {
  follow_from(UpdateType::PhysicsStep);
}
void TargetFollower::late_update() {
  follow_from(UpdateType::AfterFrame);
}
void TargetFollower::ManualUpdate() {
  follow_from(UpdateType::Manual);
}

void TargetFollower::follow_from(UpdateType entry) {
  // A target that is switched off counts as lost, not only an empty one. The search can fail, so
  // FollowTarget may still be called with m_Target empty.
  if (m_AutoTargetPlayer && (!m_Target || !m_Target->active_in_hierarchy())) FindAndTargetPlayer();
  // Inside a physics step delta_time() is the step length.
  if (m_UpdateType == entry) FollowTarget(static_cast<float>(engine().delta_time()));
}
