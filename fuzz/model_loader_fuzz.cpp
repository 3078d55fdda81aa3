// Fuzzes the model loader with arbitrary .glb bytes: each input loads or is refused with a
// reason, and never crashes, reads or writes out of bounds, or allocates without bound. A loaded
// model is also posed and bounded, as the renderer does with it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/assets/model_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  // No folder of buffers: a file naming an outside buffer is refused, never read from disk.
  std::shared_ptr<platform::Model> m =
      platform::load_model_data(data, size, true, "/nonexistent-torvane-fuzz", "fuzz.glb", error);
  if (!m) return 0;
  platform::Pose pose = m->rest_pose();
  for (const platform::AnimationClip& c : m->clips) {
    c.sample(0, pose);
    c.sample(c.duration * 0.5f, pose);
    c.sample(c.duration + 1, pose);
  }
  std::vector<platform::Mat4> nodes, joints;
  m->node_matrices(pose, -1, nodes);
  for (size_t n = 0; n < m->nodes.size(); ++n) m->joint_matrices(m->nodes[n].skin, nodes, joints);
  (void)m->bounds(-1);
  (void)m->triangle_count(-1);
  return 0;
}
