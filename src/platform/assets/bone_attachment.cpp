// Placement of held things at a character's bones, from the pose its renderer draws this frame.
#include "platform/assets/bone_attachment.h"

#include <cstring>

#include "platform/assets/mesh_renderer.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"

namespace platform {

void BoneAttachment::reflect(TypeBuilder<BoneAttachment>& t) {
  t.field("bone", &BoneAttachment::bone)
      .field("otherBone", &BoneAttachment::otherBone)
      .field("offset", &BoneAttachment::offset)
      .field("rotation", &BoneAttachment::rotation);
}
TORVANE_REGISTER(BoneAttachment)

void BoneAttachment::late_update() {
  Follow();
}

void BoneAttachment::Follow() {
  const uint64_t version = engine().structure_version();
  SkinnedMeshRenderer* body = body_.get();
  // Whatever is destroyed moves the version on; a reference gone empty is walked for again anyway.
  if (version != body_version_ || (body_found_ && !body)) {
    SceneObject* parent = object()->parent();
    body = parent ? parent->get_component_in_parent<SkinnedMeshRenderer>() : nullptr;
    body_ = body, body_found_ = body != nullptr, body_version_ = version;
  }
  if (!body || !body->enabled()) return;
  const auto& model = body->loaded();
  std::string ignored;
  if (!body->resolve(ignored) || !model) return;
  if (bones_of_ != body || bones_serial_ != body->loaded_serial() || bones_for_ != bone || other_for_ != otherBone) {
    bones_of_ = body, bones_serial_ = body->loaded_serial(), bones_for_ = bone, other_for_ = otherBone;
    bone_node_ = model->find_node(bone);
    other_node_ = otherBone.empty() ? -1 : model->find_node(otherBone);
  }
  const int a = bone_node_;
  if (a < 0) {
    body->node_matrices(engine().time());  // the clip is still picked for this time
    return;
  }
  // Only the chains of the bones held are posed here; a frame that draws poses the rest.
  const double now = engine().time();
  Mat4 ma;
  if (!body->node_matrix(now, a, ma)) return;
  if (!turn_known_ || std::memcmp(&turn_of_, &rotation, sizeof(Vec3)) != 0) {
    turn_of_ = rotation, turn_ = Quat::euler(rotation), turn_known_ = true;
  }
  Vec3 p;
  Quat q;
  const int b = other_node_;
  Mat4 mb;
  if (b >= 0 && body->node_matrix(now, b, mb)) {
    p = (ma.translation_part() + mb.translation_part()) * 0.5f + offset;
    q = turn_;
  } else {
    p = ma.transform_point(offset);
    q = Quat::look_rotation(ma.transform_vector(Vec3::forward()), ma.transform_vector(Vec3::up())) * turn_;
  }
  SceneObject* frame = body->object();
  object()->set_position(frame->transform_point(p));
  object()->set_rotation(frame->rotation() * q);
}

}  // namespace platform
