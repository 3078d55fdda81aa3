// The mechanics' clips as the engine plays them: the body stays upright unless the clip means to
// lean, and the hands are where the carried things hang.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/assets/model_loader.h"
#include "torvane_paths.h"

namespace {

using platform::Model;
using platform::Vec3;

std::shared_ptr<Model> load_person(const std::string& file) {
  std::string error;
  auto m = platform::load_model_file(std::string(TORVANE_ASSET_DIR) + "/models/" + file, file, error);
  EXPECT_TRUE(m) << file << ": " << error;
  return m;
}

// Model-space position of a joint at `seconds` into `clip`.
Vec3 joint_at(const Model& m, const platform::AnimationClip& clip, float seconds, const char* joint) {
  platform::Pose pose = m.rest_pose();
  clip.sample(seconds, pose);
  std::vector<platform::Mat4> mats;
  m.node_matrices(pose, -1, mats);
  return mats.at(static_cast<size_t>(m.find_node(joint))).translation_part();
}

// Degrees between the hips-to-neck line and straight up; the sign says forward (+) or back (-).
float spine_lean(const Model& m, const platform::AnimationClip& clip, float seconds) {
  Vec3 d = joint_at(m, clip, seconds, "Neck") - joint_at(m, clip, seconds, "Hips");
  float along = std::sqrt(d.x * d.x + d.z * d.z);
  float deg = std::atan2(along, d.y) * 57.29578f;
  return d.z >= 0 ? deg : -deg;
}

struct Lean {
  const char* clip;
  float min_deg, max_deg;  // allowed spine lean, forward positive
};

// Standing clips keep the back within a few degrees of upright; the kneeling work clip bends
// forward over the job, never back.
const Lean kLeans[] = {
    {"Idle", -5, 5},         {"Walk", -5, 6}, {"Run", -5, 12},     {"Talk", -5, 5},
    {"Celebrate", -6, 6},    {"Hold", -5, 5}, {"HoldWalk", -5, 6}, {"Spray", -5, 8},
    {"PaintOneTime", -5, 8}, {"Weld", -5, 8}, {"Work", 0, 30},
};

class PersonPoses : public ::testing::TestWithParam<std::string> {};

TEST_P(PersonPoses, SpineStaysUprightUnlessTheClipLeansIntoTheWork) {
  auto m = load_person(GetParam());
  ASSERT_TRUE(m);
  // A clip without limits here is a clip nobody checked.
  for (const auto& clip : m->clips) {
    bool listed = false;
    for (const Lean& l : kLeans) listed = listed || clip.name == l.clip;
    EXPECT_TRUE(listed) << GetParam() << ": clip " << clip.name << " has no lean limits here";
  }
  for (const Lean& l : kLeans) {
    const auto* clip = m->find_clip(l.clip);
    if (!clip) {
      ADD_FAILURE() << GetParam() << " has no clip " << l.clip;
      continue;
    }
    for (int k = 0; k <= 20; ++k) {
      float t = clip->duration * static_cast<float>(k) / 20.0f;
      float lean = spine_lean(*m, *clip, t);
      EXPECT_GE(lean, l.min_deg) << l.clip << " at " << t << " s leans back " << -lean << " degrees";
      EXPECT_LE(lean, l.max_deg) << l.clip << " at " << t << " s leans forward " << lean << " degrees";
    }
  }
}

// Carrying, both hands are in front of the chest at waist height, where the carried part hangs.
TEST_P(PersonPoses, HoldKeepsBothHandsForwardAtWaistHeight) {
  auto m = load_person(GetParam());
  ASSERT_TRUE(m);
  for (const char* name : {"Hold", "HoldWalk"}) {
    const auto* clip = m->find_clip(name);
    ASSERT_NE(clip, nullptr) << name;
    for (const char* hand : {"Hand.L", "Hand.R"}) {
      Vec3 h = joint_at(*m, *clip, clip->duration / 2, hand);
      EXPECT_GT(h.z, 0.2f) << name << ": " << hand << " should be in front of the body, at " << h.x << " " << h.y << " "
                           << h.z;
      EXPECT_GT(h.y, -0.2f) << name << ": " << hand << " should be at waist height";
      EXPECT_LT(h.y, 0.35f) << name << ": " << hand << " should be at waist height";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Assets, PersonPoses, ::testing::Values("mechanic1.glb", "mechanic2.glb"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param.substr(0, info.param.find('.'));
                         });

}  // namespace
