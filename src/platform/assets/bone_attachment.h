// Hangs an object on a bone of the character model above it, so what a hand holds moves with
// the hand: every frame, after the game has moved the character, the object takes the bone's
// place (and turn) at game time, plus an offset in the bone's frame. With `otherBone` set it sits
// midway between the two bones instead (a part carried in both hands), turned with the
// character, not with either hand.
#pragma once
#include <cstdint>
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/core/type_builder.h"

namespace platform {

class MeshRenderer;
class SkinnedMeshRenderer;

class BoneAttachment : public Behaviour {
  TORVANE_TYPE(BoneAttachment)
 public:
  std::string bone;       // node name in the model, e.g. "Hand.R"
  std::string otherBone;  // optional second bone: the object sits between the two
  Vec3 offset{};          // metres: in the bone's frame, or the character's with two bones
  Vec3 rotation{};        // Euler degrees in the same frame

  void late_update() override;
  // Places the object now (late_update calls it; tests call it after moving the clock).
  void Follow();

 private:
  // The renderer followed, walked for again only when the scene's structure changed.
  Ref<SkinnedMeshRenderer> body_;
  bool body_found_ = false;
  uint64_t body_version_ = ~uint64_t{0};
  // The bones' node indices, looked up once per loaded model and pair of names.
  const MeshRenderer* bones_of_ = nullptr;
  uint64_t bones_serial_ = 0;
  std::string bones_for_, other_for_;
  int bone_node_ = -1, other_node_ = -1;
  // Quat::euler(rotation), worked out again only when `rotation` changes.
  Vec3 turn_of_{};
  Quat turn_{};
  bool turn_known_ = false;
};

}  // namespace platform
