// Base of the camera rig: finds and follows a target on the update step the rig asks for.
#pragma once
#include "platform/core/behaviour.h"
#include "platform/physics/rigidbody.h"

class TargetFollower : public platform::Behaviour {
  TORVANE_TYPE(TargetFollower)
 public:
  enum class UpdateType {
    PhysicsStep = 0,  // follow on each physics step
    AfterFrame = 1,   // follow after each frame's updates
    Manual = 2,       // follow only from ManualUpdate()
  };

  platform::Ref<platform::SceneObject> m_Target;
  bool m_AutoTargetPlayer = true;  // look up the "Player"-tagged object when there is no usable target
  UpdateType m_UpdateType = UpdateType::PhysicsStep;
  platform::Ref<platform::Rigidbody> targetRigidbody;  // taken at start, for rigs that want it

  platform::SceneObject* Target() const { return m_Target; }
  void Target(platform::SceneObject* value) { m_Target = value; }

  virtual void SetTarget(platform::SceneObject* newTransform);
  void FindAndTargetPlayer();
  void ManualUpdate();

  void start() override;
  void fixed_update() override;
  void late_update() override;

 protected:
  virtual void FollowTarget(float deltaTime) = 0;

 private:
  // Every entry re-targets first; only the entry matching m_UpdateType follows.
  void follow_from(UpdateType entry);
};
