// Models from glTF files: loading and axes, node look-up, bounds, skins, clips, the model
// components in scenes and their clip playback. The files are written by the tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "assets/model_fixtures.h"
#include "platform/assets/animator.h"
#include "platform/assets/bone_attachment.h"
#include "platform/assets/mesh_primitive.h"
#include "platform/assets/mesh_renderer.h"
#include "platform/assets/model_cache.h"
#include "platform/assets/model_loader.h"
#include "platform/core/engine.h"
#include "torvane_paths.h"

using namespace platform;

namespace {

struct AssetDir {
  std::filesystem::path root;
  AssetDir() {
    char tmpl[] = "/tmp/torvane-models-XXXXXX";
    root = mkdtemp(tmpl);
    for (const char* d : {"scenes", "templates", "timelines", "models"}) std::filesystem::create_directories(root / d);
  }
  ~AssetDir() { std::filesystem::remove_all(root); }
  void write(const std::string& rel, const std::string& text) const { std::ofstream(root / rel) << text; }
  std::string path(const std::string& rel) const { return (root / rel).string(); }
  EngineConfig config() const {
    EngineConfig c;
    c.asset_dir = root.string();
    return c;
  }
};

void expect_near(Vec3 a, Vec3 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// The skinned corner's place: the Tip joint's matrix on the vertex at its bind position.
Vec3 skinned_tip(const Model& m, const Pose& pose) {
  std::vector<Mat4> nodes, joints;
  m.node_matrices(pose, -1, nodes);
  m.joint_matrices(m.nodes[static_cast<size_t>(m.find_node("Triangle"))].skin, nodes, joints);
  return joints.at(1).transform_point({0, 2, 0});
}

class SkinnedTriangle : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_gltf::write_skinned_triangle(dir.path("models/tri.glb")));
    std::string error;
    model = load_model_file(dir.path("models/tri.glb"), "tri.glb", error);
    ASSERT_TRUE(model) << error;
  }
  AssetDir dir;
  std::shared_ptr<Model> model;
};

}  // namespace

// [SECTION] Loading ------------------------------------------------------------------------------

TEST_F(SkinnedTriangle, NodesMeshesTextureAndClipLoad) {
  const Model& m = *model;
  EXPECT_EQ(m.find_node("Rig"), m.roots.at(0));
  ASSERT_GE(m.find_node("Tip"), 0);
  EXPECT_EQ(m.nodes[static_cast<size_t>(m.find_node("Tip"))].parent, m.find_node("Base"));
  EXPECT_EQ(m.find_node("Nope"), -1);
  EXPECT_EQ(m.find_node(""), -1);
  EXPECT_EQ(m.triangle_count(), 2u);
  EXPECT_EQ(m.triangle_count(m.find_node("Marker")), 1u);
  ASSERT_EQ(m.textures.size(), 1u);
  EXPECT_EQ(m.textures[0].name, "Checker");
  EXPECT_EQ(m.find_texture("Checker"), 0);
  ASSERT_GE(m.textures[0].encoded.size(), 8u);
  EXPECT_EQ(m.textures[0].encoded[1], 'P');  // still a PNG: decoding is the renderer's
  ASSERT_EQ(m.materials.size(), 1u);
  EXPECT_EQ(m.materials[0].base_color_texture, 0);
  EXPECT_FLOAT_EQ(m.materials[0].base_color.g, 0.5f);
  ASSERT_NE(m.find_clip("Bend"), nullptr);
  EXPECT_FLOAT_EQ(m.find_clip("Bend")->duration, 1.0f);
}

// glTF's right-handed x mirrors into the engine's left-handed one, and the triangle still faces
// where its normal points (the renderer culls by winding).
TEST_F(SkinnedTriangle, MirrorsXAndKeepsFacesOutward) {
  const ModelPrimitive& p = model->meshes[1].primitives[0];
  ASSERT_EQ(p.indices.size(), 3u);
  Vec3 c[3];
  for (int k = 0; k < 3; ++k) {
    const float* q = p.vertices[p.indices[static_cast<size_t>(k)]].position;
    c[k] = {q[0], q[1], q[2]};
  }
  expect_near(p.bounds.min, {-1, 0, 0}, "min");
  expect_near(p.bounds.max, {0, 2, 0}, "max");
  const float* n = p.vertices[0].normal;
  EXPECT_GT(dot(cross(c[1] - c[0], c[2] - c[0]), Vec3{n[0], n[1], n[2]}), 0);
  expect_near(model->nodes[static_cast<size_t>(model->find_node("Marker"))].rest.translation, {-2, 0, 0}, "marker");
}

TEST_F(SkinnedTriangle, BoundsOfSceneAndOfANodeAtItsOrigin) {
  Bounds all = model->bounds();
  expect_near(all.min, {-3, 0, 0}, "scene min");
  expect_near(all.max, {0, 2, 0}, "scene max");
  // The named node's own 2 m offset is dropped.
  Bounds marker = model->bounds(model->find_node("Marker"));
  expect_near(marker.min, {-1, 0, 0}, "marker min");
  expect_near(marker.max, {0, 2, 0}, "marker max");
}

struct JointCase {
  float t;
  Vec3 tip;  // where the Tip-weighted corner goes, engine axes
};

class JointMatricesOverTime : public SkinnedTriangle, public ::testing::WithParamInterface<JointCase> {};

// Tip turns +90 degrees about glTF's +z: its corner (0,2,0) swings towards glTF -x, which is
// the engine's +x. Base never moves, so its joint matrix stays the identity.
TEST_P(JointMatricesOverTime, FollowTheClip) {
  const Model& m = *model;
  Pose pose = m.rest_pose();
  m.find_clip("Bend")->sample(GetParam().t, pose);
  expect_near(skinned_tip(m, pose), GetParam().tip, "tip");
  std::vector<Mat4> nodes, joints;
  m.node_matrices(pose, -1, nodes);
  m.joint_matrices(0, nodes, joints);
  ASSERT_EQ(joints.size(), 2u);
  EXPECT_TRUE(joints[0].approx(Mat4{}));
  expect_near(joints[1].transform_point({0, 1, 0}), {0, 1, 0}, "pivot stays");
}

INSTANTIATE_TEST_SUITE_P(Keys, JointMatricesOverTime,
                         ::testing::Values(JointCase{0, {0, 2, 0}},
                                           JointCase{0.5f, {std::sqrt(0.5f), 1 + std::sqrt(0.5f), 0}},
                                           JointCase{1, {1, 1, 0}}, JointCase{2, {1, 1, 0}}),
                         [](const auto& info) { return "t" + std::to_string(static_cast<int>(info.param.t * 10)); });

struct BrokenFile {
  const char* name;
  std::string bytes;
  const char* expect;
};

class BrokenModelFiles : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(BrokenModelFiles, FailWithAReason) {
  AssetDir dir;
  std::string path = dir.path("models/broken.glb");
  if (!GetParam().bytes.empty()) std::ofstream(path, std::ios::binary) << GetParam().bytes;
  std::string error;
  EXPECT_EQ(load_model_file(path, "broken.glb", error), nullptr);
  EXPECT_NE(error.find(GetParam().expect), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenModelFiles,
                         ::testing::Values(BrokenFile{"Missing", "", "file not found"},
                                           BrokenFile{"NotGltf", "hello, not a model", "not a glTF"},
                                           BrokenFile{"TruncatedHeader", std::string("glTF\x02\0\0\0", 8),
                                                      "not a glTF"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The fuzz seeds (written by fuzz/make_model_seeds.py), each a small file that once crashed the
// loader or made it allocate gigabytes: now each is refused with its reason, before allocating.
struct HostileSeed {
  const char* file;
  const char* expect;
};

class HostileModelFiles : public ::testing::TestWithParam<HostileSeed> {};

TEST_P(HostileModelFiles, AreRefusedWithAReason) {
  const std::string path = std::string(TORVANE_TEST_DIR) + "/../fuzz/corpus/model_loader/" + GetParam().file;
  std::string error;
  std::shared_ptr<Model> m = load_model_file(path, GetParam().file, error);
  if (std::string(GetParam().expect).empty()) {
    EXPECT_NE(m, nullptr) << error;
    return;
  }
  EXPECT_EQ(m, nullptr);
  EXPECT_NE(error.find(GetParam().expect), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, HostileModelFiles,
    ::testing::Values(HostileSeed{"good_triangle.glb", ""},
                      HostileSeed{"count_wraps.glb", "accessor 2 declares 4611686018427387904 elements"},
                      HostileSeed{"count_past_buffer.glb", "accessor 0 reaches past its buffer"},
                      HostileSeed{"zeros_unbounded.glb", "accessor 0 declares 1000000000 elements"},
                      HostileSeed{"vertices_reused.glb", "more than 1048576 vertices"},
                      HostileSeed{"offset_wraps.glb", "accessor 0 reaches past its buffer"},
                      HostileSeed{"view_past_buffer.glb", "its buffer view reaches past its buffer"},
                      HostileSeed{"indices_signed.glb", "index accessor 1 is not of unsigned integers"},
                      HostileSeed{"color_missing.glb", "COLOR_0: accessor 99 does not exist"},
                      HostileSeed{"image_past_buffer.glb", "image 0: its buffer view reaches past its buffer"},
                      HostileSeed{"texture_too_large.glb", "texture \"Huge\" is too large: 8192 x 8192"},
                      HostileSeed{"clip_nan_time.glb", "clip \"Wave\": a key time is not a number"},
                      HostileSeed{"clip_times_backwards.glb", "clip \"Wave\": key times go backwards at key 2"}),
    [](const auto& info) {
      std::string n = info.param.file;
      n = n.substr(0, n.find('.'));
      n.erase(std::remove(n.begin(), n.end(), '_'), n.end());
      return n;
    });

// [SECTION] Clip sampling ----------------------------------------------------------------------

struct SampleCase {
  const char* name;
  Interpolation interpolation;
  float t;
  float x;
};

class ClipSampling : public ::testing::TestWithParam<SampleCase> {};

// One channel from x = 0 at 0 s to x = 1 at 1 s; the cubic spline has flat tangents.
TEST_P(ClipSampling, Interpolates) {
  AnimationClip clip;
  AnimationChannel c;
  c.node = 0;
  c.path = ChannelPath::Translation;
  c.interpolation = GetParam().interpolation;
  c.times = {0, 1};
  c.values = c.interpolation == Interpolation::CubicSpline
                 ? std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}
                 : std::vector<float>{0, 0, 0, 1, 0, 0};
  clip.channels.push_back(c);
  clip.duration = 1;
  Pose pose(1);
  clip.sample(GetParam().t, pose);
  EXPECT_NEAR(pose[0].translation.x, GetParam().x, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Table, ClipSampling,
                         ::testing::Values(SampleCase{"StepHoldsFirst", Interpolation::Step, 0.9f, 0},
                                           SampleCase{"StepAtSecondKey", Interpolation::Step, 1, 1},
                                           SampleCase{"LinearHalf", Interpolation::Linear, 0.5f, 0.5f},
                                           SampleCase{"LinearQuarter", Interpolation::Linear, 0.25f, 0.25f},
                                           SampleCase{"CubicHalf", Interpolation::CubicSpline, 0.5f, 0.5f},
                                           SampleCase{"CubicQuarterEasesIn", Interpolation::CubicSpline, 0.25f,
                                                      0.15625f},
                                           SampleCase{"BeforeFirstKey", Interpolation::Linear, -1, 0},
                                           SampleCase{"AfterLastKey", Interpolation::CubicSpline, 3, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A channel whose keys all hold one value samples without interpolating once settled; it must
// give the very bits the interpolation gives, at the keys, between them and outside them.
TEST(ClipSampling, SettledConstantChannelsGiveTheInterpolatedBits) {
  struct Channel {
    ChannelPath path;
    Interpolation interpolation;
    std::vector<float> key;
  };
  const std::vector<Channel> channels = {
      {ChannelPath::Translation, Interpolation::Linear, {0.3f, -1.7f, -0.0f}},
      {ChannelPath::Rotation, Interpolation::Linear, {0.1f, 0.7f, -0.2f, 0.68f}},  // not quite unit
      {ChannelPath::Scale, Interpolation::Step, {1, 1, 1}},
  };
  for (const Channel& ch : channels) {
    AnimationClip plain;
    AnimationChannel c;
    c.node = 0;
    c.path = ch.path;
    c.interpolation = ch.interpolation;
    c.times = {0.0f, 0.4f, 0.4f, 1.3f, 2.0f};
    for (size_t k = 0; k < c.times.size(); ++k) c.values.insert(c.values.end(), ch.key.begin(), ch.key.end());
    plain.channels.push_back(c);
    AnimationClip settled = plain;
    settled.channels[0].settle();
    ASSERT_TRUE(settled.channels[0].constant);
    for (float t : {-1.0f, 0.0f, 0.1f, 0.4f, 0.41f, 1.3f, 1.99f, 2.0f, 5.0f}) {
      NodePose a, b;
      plain.sample_node(t, 0, a);
      settled.sample_node(t, 0, b);
      EXPECT_EQ(std::memcmp(&a, &b, sizeof(NodePose)), 0) << "channel " << static_cast<int>(ch.path) << " at " << t;
    }
  }
  AnimationChannel moving;
  moving.path = ChannelPath::Translation;
  moving.times = {0, 1};
  moving.values = {0, 0, 0, 0, 0, 1e-7f};
  moving.settle();
  EXPECT_FALSE(moving.constant);
}

// A cursor (where the last sample fell) is only a hint: whatever order the times come in, a
// settled channel sampled through it gives the bits the plain search gives.
TEST(ClipSampling, KeyCursorsGiveTheSearchedBitsInAnyOrder) {
  struct Kind {
    ChannelPath path;
    Interpolation interpolation;
  };
  const std::vector<Kind> kinds = {{ChannelPath::Translation, Interpolation::Linear},
                                   {ChannelPath::Rotation, Interpolation::Linear},
                                   {ChannelPath::Scale, Interpolation::Step},
                                   {ChannelPath::Translation, Interpolation::CubicSpline},
                                   {ChannelPath::Rotation, Interpolation::CubicSpline}};
  // Uneven keys, two at one time; rotations that turn far and flip sign between keys.
  const std::vector<float> times = {0.0f, 0.25f, 0.4f, 0.4f, 0.9f, 1.3f, 2.0f};
  AnimationClip plain;
  for (size_t i = 0; i < kinds.size(); ++i) {
    AnimationChannel c;
    c.node = static_cast<int>(i);
    c.path = kinds[i].path;
    c.interpolation = kinds[i].interpolation;
    c.times = times;
    const size_t count =
        times.size() * static_cast<size_t>(c.width()) * (c.interpolation == Interpolation::CubicSpline ? 3 : 1);
    for (size_t v = 0; v < count; ++v)
      c.values.push_back(std::sin(static_cast<float>(v) * 1.7f + static_cast<float>(i)));
    plain.channels.push_back(c);
  }
  plain.duration = times.back();
  AnimationClip settled = plain;
  for (AnimationChannel& c : settled.channels) {
    c.settle();
    ASSERT_TRUE(c.ordered);
  }
  std::vector<float> forwards, looping;
  for (int f = -6; f <= 132; ++f) forwards.push_back(static_cast<float>(f) / 60.0f);
  for (int f = 0; f < 400; ++f) looping.push_back(std::fmod(static_cast<float>(f) * 0.017f, plain.duration));
  const std::vector<std::pair<const char*, std::vector<float>>> orders = {
      {"forwards", forwards},
      {"backwards", {forwards.rbegin(), forwards.rend()}},
      {"looping", looping},
      {"on the keys", {0.0f, 0.25f, 0.4f, 0.9f, 1.3f, 2.0f, 1.3f, 0.9f, 0.4f, 0.25f, 0.0f}},
      {"jumping",
       {1.5f, 0.1f, 1.9f, 0.4f, 0.40001f, 0.39999f, 1.3f, 0.0f, 2.0f, 0.26f, 0.9f, 5.0f, -1.0f, std::nanf(""), 0.5f,
        0.5f, 1.99f}},
  };
  for (const auto& [order, ts] : orders) {
    KeyCursors cursors;
    settled.fit_cursors(cursors);
    for (float t : ts)
      for (int node = 0; node < static_cast<int>(kinds.size()); ++node) {
        NodePose a, b;
        plain.sample_node(t, node, a);
        settled.sample_node(t, node, b, &cursors);
        ASSERT_EQ(std::memcmp(&a, &b, sizeof(NodePose)), 0) << order << ": channel " << node << " at " << t;
      }
  }
}

// [SECTION] Components in scenes -------------------------------------------------------------------

namespace {

std::string one_object_scene(const std::string& name, const std::string& renderer_json) {
  return R"({"objects": [{"name": ")" + name + R"(", "components": [{"type": "MeshPrimitive", "shape": "box"}, )" +
         renderer_json + "]}]}";
}

}  // namespace

TEST_F(SkinnedTriangle, SceneObjectsShareOneLoadedModel) {
  dir.write("scenes/S.json", R"({"objects": [
    {"name": "A", "components": [{"type": "MeshRenderer", "model": "tri.glb"}]},
    {"name": "B", "components": [{"type": "MeshRenderer", "model": "tri.glb", "node": "Marker"}]}]})");
  Engine e(dir.config());
  ASSERT_TRUE(e.load_scene_file(dir.path("scenes/S.json"), "S"));
  EXPECT_TRUE(e.load_errors().empty()) << e.load_errors().front();
  auto* a = e.find("A")->get_component<MeshRenderer>();
  auto* b = e.find("B")->get_component<MeshRenderer>();
  ASSERT_TRUE(a->loaded());
  EXPECT_EQ(a->loaded(), b->loaded());
  EXPECT_EQ(e.service<ModelCache>().size(), 1u);
  EXPECT_EQ(b->root_node(), a->loaded()->find_node("Marker"));
  expect_near(b->bounds().min, {-1, 0, 0}, "node bounds");
  EXPECT_TRUE(b->castShadows);
  EXPECT_FALSE(b->has_color_override());
}

struct MissingCase {
  const char* name;
  std::string renderer;
  std::string expect;
};

class MissingModelParts : public ::testing::TestWithParam<MissingCase> {};

// A missing or hostile file, node or texture is a load error naming file, object and field; the object is
// still there with its primitive, and the scene runs.
TEST_P(MissingModelParts, ReportTheirErrorAndTheSceneLoads) {
  AssetDir dir;
  ASSERT_TRUE(testing_gltf::write_skinned_triangle(dir.path("models/tri.glb")));
  std::filesystem::copy_file(std::string(TORVANE_TEST_DIR) + "/../fuzz/corpus/model_loader/count_wraps.glb",
                             dir.path("models/hostile.glb"));
  dir.write("scenes/S.json", one_object_scene("Broken", GetParam().renderer));
  Engine e(dir.config());
  ASSERT_TRUE(e.load_scene_file(dir.path("scenes/S.json"), "S"));
  ASSERT_EQ(e.load_errors().size(), 1u);
  const std::string& error = e.load_errors()[0];
  EXPECT_EQ(error.rfind(dir.path("scenes/S.json") + ": Broken: ", 0), 0u) << error;
  EXPECT_NE(error.find(GetParam().expect), std::string::npos) << error;
  SceneObject* o = e.find("Broken");
  ASSERT_NE(o, nullptr);
  EXPECT_NE(o->get_component<MeshPrimitive>(), nullptr);
  auto* r = o->get_component<MeshRenderer>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->loaded(), nullptr);
  EXPECT_TRUE(r->node_matrices(e.time()).empty());
  e.step(1.0 / 60);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MissingModelParts,
    ::testing::Values(MissingCase{"File", R"({"type": "MeshRenderer", "model": "nope.glb"})",
                                  "MeshRenderer.model: model \"nope.glb\": file not found"},
                      MissingCase{"Node", R"({"type": "MeshRenderer", "model": "tri.glb", "node": "Door"})",
                                  "MeshRenderer.node: no node \"Door\" in model \"tri.glb\""},
                      MissingCase{"Texture", R"({"type": "MeshRenderer", "model": "tri.glb", "texture": "rust.png"})",
                                  "MeshRenderer.texture: no texture \"rust.png\""},
                      MissingCase{"HostileFile", R"({"type": "MeshRenderer", "model": "hostile.glb"})",
                                  "MeshRenderer.model: model \"hostile.glb\": mesh \"TriMesh\": accessor 2 declares"},
                      MissingCase{"SkinnedFile", R"({"type": "SkinnedMeshRenderer", "model": "nope.glb"})",
                                  "SkinnedMeshRenderer.model: model \"nope.glb\""}),
    [](const auto& info) { return std::string(info.param.name); });

// [SECTION] Clip playback ----------------------------------------------------------------------

namespace {

// A model whose clips are named as the characters' and parts' are; each moves "Body" to a
// different height so the pose tells which clip shows.
bool write_clip_model(const std::string& path) {
  testing_gltf::GltfBuilder g;
  const int pos = g.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, TINYGLTF_TYPE_VEC3, true);
  const int mesh = g.mesh("M", {{"POSITION", pos}}, g.ushorts({0, 1, 2}, TINYGLTF_TYPE_SCALAR), -1);
  const int body = g.node("Body");
  g.node_at(body).mesh = mesh;
  float y = 1;
  for (const char* name : {"Idle", "Walk", "Run", "Work", "Talk", "Celebrate", "DoorOpen"}) {
    g.clip(name, body, "translation", {0, 1}, {0, y, 0, 0, y + 0.5f, 0});
    y += 1;
  }
  return g.write_glb(path);
}

}  // namespace

class ClipChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(write_clip_model(dir.path("models/clips.glb")));
    dir.write("scenes/S.json", R"({"objects": [
      {"name": "Mechanic", "components": [{"type": "Animator"},
         {"type": "SkinnedMeshRenderer", "model": "clips.glb", "crossFade": 0.2}]},
      {"name": "Door", "components": [{"type": "Animator", "defaultState": "DoorIdle"},
         {"type": "MeshRenderer", "model": "clips.glb"}]},
      {"name": "Player", "components": [{"type": "Animator"}], "children": [
         {"name": "Model", "components": [{"type": "SkinnedMeshRenderer", "model": "clips.glb"}]}]}]})");
    engine = std::make_unique<Engine>(dir.config());
    ASSERT_TRUE(engine->load_scene_file(dir.path("scenes/S.json"), "S"));
    ASSERT_TRUE(engine->load_errors().empty()) << engine->load_errors().front();
    mechanic = engine->find("Mechanic")->get_component<SkinnedMeshRenderer>();
    animator = engine->find("Mechanic")->get_component<Animator>();
    door = engine->find("Door")->get_component<MeshRenderer>();
  }
  std::string clip_at(MeshRenderer* r, double t) {
    r->node_matrices(t);
    return r->current_clip();
  }
  AssetDir dir;
  std::unique_ptr<Engine> engine;
  SkinnedMeshRenderer* mechanic = nullptr;
  MeshRenderer* door = nullptr;
  Animator* animator = nullptr;
};

TEST_F(ClipChoice, CharacterFollowsSpeedAndFlags) {
  struct Step {
    const char* what;
    std::function<void(Animator&)> set;
    const char* clip;
  };
  const std::vector<Step> steps = {
      {"standing", [](Animator& a) { a.SetFloat("Speed", 0); }, "Idle"},
      {"walking", [](Animator& a) { a.SetFloat("Speed", 2); }, "Walk"},
      {"running", [](Animator& a) { a.SetFloat("Speed", 5); }, "Run"},
      {"spraying", [](Animator& a) { a.SetBool("Spray", true); }, "Work"},
      {"done", [](Animator& a) { a.SetBool("Spray", false), a.SetFloat("Speed", 0); }, "Idle"},
      {"talking", [](Animator& a) { a.SetBool("Talk", true); }, "Talk"},
      {"celebrating", [](Animator& a) { a.SetBool("Talk", false), a.SetBool("Celebrate", true); }, "Celebrate"},
  };
  double t = 0;
  for (const Step& s : steps) {
    s.set(*animator);
    t += 1;
    EXPECT_EQ(clip_at(mechanic, t), s.clip) << s.what;
  }
}

TEST_F(ClipChoice, WorkStatePlaysOnceThenBackToIdle) {
  EXPECT_EQ(clip_at(mechanic, 0), "Idle");
  animator->Play("PickTool");  // the model has no "PickTool": a work state plays "Work"
  EXPECT_EQ(clip_at(mechanic, 0.1), "Work");
  EXPECT_EQ(clip_at(mechanic, 0.9), "Work");
  EXPECT_EQ(clip_at(mechanic, 1.2), "Idle");
  animator->Play("Celebrate");  // a state with a clip of its own plays it
  EXPECT_EQ(clip_at(mechanic, 1.3), "Celebrate");
}

// Right after a change the pose lies between the two clips' poses, then settles on the new one.
TEST_F(ClipChoice, ChangesCrossFade) {
  const int body = mechanic->node_matrices(0).empty() ? -1 : mechanic->loaded()->find_node("Body");
  ASSERT_GE(body, 0);
  auto height = [&](double t) { return mechanic->node_matrices(t)[static_cast<size_t>(body)].translation_part().y; };
  EXPECT_NEAR(height(0), 1, 1e-4);        // Idle: from 1 m, half a metre a second
  animator->SetFloat("Speed", 2);         // Walk: from 2 m
  EXPECT_NEAR(height(0.1), 1.05, 1e-3);   // the change is seen here: the fade starts on Idle
  EXPECT_NEAR(height(0.2), 1.575, 1e-3);  // half way: Idle at 1.1, Walk at 2.05
  EXPECT_NEAR(height(0.5), 2.2, 1e-3);    // fade over: Walk alone, 0.4 s in
}

TEST_F(ClipChoice, TimeScaleZeroFreezesThePose) {
  animator->SetFloat("Speed", 2);
  engine->step(1.0 / 60);
  const float before = mechanic->node_matrices(engine->time())[0].translation_part().y;
  engine->set_time_scale(0);
  for (int i = 0; i < 30; ++i) engine->step(1.0 / 60);
  EXPECT_FLOAT_EQ(mechanic->node_matrices(engine->time())[0].translation_part().y, before);
}

TEST_F(ClipChoice, DoorPlaysItsStateOnceAndStaysOpen) {
  EXPECT_EQ(clip_at(door, 0), "");  // "DoorIdle" has no clip: the rest pose
  animator = engine->find("Door")->get_component<Animator>();
  animator->SetTrigger("DoorOpenNow");
  animator->Play("DoorOpen");
  EXPECT_EQ(clip_at(door, 1), "DoorOpen");
  // DoorOpen is the 7th clip: from 7 to 7.5 m; held at its end long after.
  EXPECT_NEAR(door->node_matrices(10)[0].translation_part().y, 7.5f, 1e-4);
}

// The game drives the controller on the player object; the model under it follows.
TEST_F(ClipChoice, ACharacterModelFollowsTheAnimatorAboveIt) {
  auto* model = engine->find("Player/Model")->get_component<SkinnedMeshRenderer>();
  engine->find("Player")->get_component<Animator>()->SetFloat("Speed", 5);
  EXPECT_EQ(clip_at(model, 1), "Run");
  // The nearest Animator is followed, as the scene changes: one added on the model itself
  // (standing), then that one destroyed.
  Animator* own = engine->find("Player/Model")->add_component<Animator>();
  EXPECT_EQ(clip_at(model, 2), "Idle");
  engine->destroy(own);
  engine->step(1.0 / 60);
  EXPECT_EQ(clip_at(model, 3), "Run");
}

// The clips the flags pick are looked up once per model: a model swapped at run time plays its
// own, falling back as it must (this one has only "Idle", 10 m up).
TEST_F(ClipChoice, AReplacedModelPlaysItsOwnClips) {
  testing_gltf::GltfBuilder g;
  const int pos = g.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, TINYGLTF_TYPE_VEC3, true);
  const int mesh = g.mesh("M", {{"POSITION", pos}}, g.ushorts({0, 1, 2}, TINYGLTF_TYPE_SCALAR), -1);
  const int body = g.node("Body");
  g.node_at(body).mesh = mesh;
  g.clip("Idle", body, "translation", {0, 1}, {0, 10, 0, 0, 10, 0});
  ASSERT_TRUE(g.write_glb(dir.path("models/idle.glb")));
  animator->SetFloat("Speed", 2);
  EXPECT_EQ(clip_at(mechanic, 1), "Walk");
  mechanic->model = "idle.glb";
  EXPECT_EQ(clip_at(mechanic, 2), "Idle");
  EXPECT_NEAR(mechanic->node_matrices(3)[0].translation_part().y, 10, 1e-4);
  mechanic->model = "clips.glb";
  EXPECT_EQ(clip_at(mechanic, 4), "Walk");
}

// Placing one bone poses only its chain of ancestors; it must land where the whole set puts it,
// through cross-fades, one-shot clips, a disabled Animator and a renderer drawing one node.
TEST(NodeMatrix, OneBoneMatchesTheWholeSet) {
  AssetDir dir;
  std::filesystem::copy_file(std::string(TORVANE_ASSET_DIR) + "/models/mechanic1.glb", dir.path("models/m.glb"));
  // Twins driven alike: A is only ever asked for single bones, B for the whole set.
  dir.write("scenes/S.json", R"({"objects": [
    {"name": "A", "components": [{"type": "Animator"}, {"type": "SkinnedMeshRenderer", "model": "m.glb"}]},
    {"name": "B", "components": [{"type": "Animator"}, {"type": "SkinnedMeshRenderer", "model": "m.glb"}]},
    {"name": "C", "components": [{"type": "Animator"}, {"type": "SkinnedMeshRenderer", "model": "m.glb", "node": "Chest"}]},
    {"name": "D", "components": [{"type": "Animator"}, {"type": "SkinnedMeshRenderer", "model": "m.glb", "node": "Chest"}]}]})");
  Engine engine(dir.config());
  ASSERT_TRUE(engine.load_scene_file(dir.path("scenes/S.json"), "S"));
  ASSERT_TRUE(engine.load_errors().empty()) << engine.load_errors().front();
  struct Step {
    double t;
    std::function<void(Animator&)> act;
    const char* what;
  };
  const std::vector<Step> steps = {
      {0.0, [](Animator&) {}, "rest of the clips: Idle"},
      {0.4, [](Animator& a) { a.SetFloat("Speed", 2); }, "walking, the fade from Idle begun"},
      {0.5, [](Animator&) {}, "mid-fade"},
      {1.3, [](Animator& a) { a.SetFloat("Speed", 5); }, "running"},
      {1.35, [](Animator& a) { a.Play("PickTool"); }, "a one-shot work clip over a fade"},
      {2.0, [](Animator& a) { a.SetBool("Holding", true); }, "holding"},
      {2.1, [](Animator& a) { a.set_enabled(false); }, "Animator off: the last pose stays"},
      {3.0, [](Animator&) {}, "still off, later"},
      {3.5, [](Animator& a) { a.set_enabled(true); }, "back on"},
  };
  const std::pair<const char*, const char*> pairs[] = {{"A", "B"}, {"C", "D"}};
  for (const auto& [one, all] : pairs) {
    auto* ra = engine.find(one)->get_component<SkinnedMeshRenderer>();
    auto* rb = engine.find(all)->get_component<SkinnedMeshRenderer>();
    for (const Step& s : steps) {
      s.act(*engine.find(one)->get_component<Animator>());
      s.act(*engine.find(all)->get_component<Animator>());
      const std::vector<Mat4> whole = rb->node_matrices(s.t);
      ASSERT_EQ(whole.size(), ra->loaded()->nodes.size());
      // Hands first (their chains share the trunk), then every node.
      std::vector<int> order = {ra->loaded()->find_node("Hand.R"), ra->loaded()->find_node("Hand.L")};
      for (int i = 0; i < static_cast<int>(whole.size()); ++i) order.push_back(i);
      for (int n : order) {
        Mat4 m;
        ASSERT_TRUE(ra->node_matrix(s.t, n, m));
        for (int k = 0; k < 16; ++k)
          ASSERT_EQ(m.m[k], whole[static_cast<size_t>(n)].m[k])
              << one << " node " << ra->loaded()->nodes[static_cast<size_t>(n)].name << " at " << s.t << ": " << s.what;
      }
      EXPECT_EQ(ra->current_clip(), rb->current_clip()) << s.what;
    }
    Mat4 unused;
    EXPECT_FALSE(ra->node_matrix(4, static_cast<int>(ra->loaded()->nodes.size()), unused));
    EXPECT_FALSE(ra->node_matrix(4, -1, unused));
  }
}

// A node whose channels all hold one value is placed from a matrix worked out when the model
// loads. At the edges of its keys sampling takes the keys themselves (here a -0 that the
// interpolation between them makes +0), so only times strictly inside may use it.
TEST(NodeMatrix, StillNodesMatchTheWholeSetAtTheEdgesOfTheirKeys) {
  AssetDir dir;
  testing_gltf::GltfBuilder g;
  const int arm = g.node("Arm", {0, 1, 0});
  g.clip("Idle", arm, "translation", {0.5f, 1}, {0, -0.0f, 0.2f, 0, -0.0f, 0.2f});
  // A second channel of the same clip on the same node, with keys over a longer span.
  {
    tinygltf::Animation& a = g.model().animations.back();
    tinygltf::AnimationSampler s;
    s.input = g.floats({0, 2}, TINYGLTF_TYPE_SCALAR, true);
    s.output = g.floats({0, 0.38268343f, 0, 0.9238795f, 0, 0.38268343f, 0, 0.9238795f}, TINYGLTF_TYPE_VEC4);
    s.interpolation = "LINEAR";
    a.samplers.push_back(s);
    tinygltf::AnimationChannel c;
    c.sampler = 1;
    c.target_node = arm;
    c.target_path = "rotation";
    a.channels.push_back(c);
  }
  ASSERT_TRUE(g.write_glb(dir.path("models/arm.glb")));
  dir.write("scenes/S.json", R"({"objects": [
    {"name": "A", "components": [{"type": "Animator"}, {"type": "SkinnedMeshRenderer", "model": "arm.glb"}]},
    {"name": "B", "components": [{"type": "Animator"}, {"type": "SkinnedMeshRenderer", "model": "arm.glb"}]}]})");
  Engine engine(dir.config());
  ASSERT_TRUE(engine.load_scene_file(dir.path("scenes/S.json"), "S"));
  ASSERT_TRUE(engine.load_errors().empty()) << engine.load_errors().front();
  auto* one = engine.find("A")->get_component<SkinnedMeshRenderer>();
  auto* all = engine.find("B")->get_component<SkinnedMeshRenderer>();
  ASSERT_EQ(one->loaded()->clips.size(), 1u);
  ASSERT_TRUE(one->loaded()->clips[0].still_local(0, 0.75f)) << "the node should stand still inside its keys";
  for (double t : {0.0, 0.25, 0.5, 0.5001, 0.75, 0.9999, 1.0, 1.5, 2.0, 2.5}) {
    const Mat4 whole = all->node_matrices(t).at(0);
    Mat4 m;
    ASSERT_TRUE(one->node_matrix(t, 0, m));
    EXPECT_EQ(std::memcmp(m.m, whole.m, sizeof(m.m)), 0) << "at " << t;
  }
}

// [SECTION] Bone attachments -----------------------------------------------------------------

// An attachment keeps its bones' node indices and its turn from frame to frame; after every
// run-time edit it must land exactly where a new attachment with the same fields lands.
TEST(BoneAttachment, FollowsRunTimeEditsAsANewOneDoes) {
  AssetDir dir;
  std::filesystem::copy_file(std::string(TORVANE_ASSET_DIR) + "/models/mechanic1.glb", dir.path("models/m.glb"));
  // A small rig whose hands are other node indices than the character's.
  testing_gltf::GltfBuilder g;
  const int root = g.node("Root");
  g.node("Spare", {0, 1, 0}, root);
  g.node("Hand.L", {0.3, 1, 0}, root);
  const int hand_r = g.node("Hand.R", {-0.3, 1, 0}, root);
  g.clip("Idle", hand_r, "translation", {0, 1}, {-0.3f, 1, 0, -0.3f, 1.5f, 0.2f});
  ASSERT_TRUE(g.write_glb(dir.path("models/arm.glb")));
  dir.write("scenes/S.json", R"({"objects": [
    {"name": "Mechanic", "components": [{"type": "Animator"}, {"type": "SkinnedMeshRenderer", "model": "m.glb"}],
     "children": [{"name": "Held", "components": [{"type": "BoneAttachment", "bone": "Hand.R", "offset": [0, 0.05, 0.1]}]}]},
    {"name": "Other", "components": [{"type": "Animator"}, {"type": "SkinnedMeshRenderer", "model": "m.glb"}]}]})");
  Engine engine(dir.config());
  ASSERT_TRUE(engine.load_scene_file(dir.path("scenes/S.json"), "S"));
  ASSERT_TRUE(engine.load_errors().empty()) << engine.load_errors().front();
  auto* held = engine.find("Mechanic/Held")->get_component<BoneAttachment>();
  auto* body = engine.find("Mechanic")->get_component<SkinnedMeshRenderer>();
  struct Edit {
    const char* what;
    std::function<void()> apply;
    bool stays = false;  // no such bone: the object stays where it was
  };
  const std::vector<Edit> edits = {
      {"first frame", [] {}},
      {"walking", [&] { engine.find("Mechanic")->get_component<Animator>()->SetFloat("Speed", 2); }},
      {"bone renamed", [&] { held->bone = "Hand.L"; }},
      {"between two bones", [&] { held->otherBone = "Hand.R"; }},
      {"turned",
       [&] {
         held->rotation = {-90, 0, 0};
       }},
      {"turn of minus zero",
       [&] {
         held->rotation = {-0.0f, 0, 0};
       }},
      {"one bone again", [&] { held->otherBone.clear(); }},
      {"no such bone", [&] { held->bone = "Tail"; }, true},
      {"bone back", [&] { held->bone = "Hand.R"; }},
      {"model replaced", [&] { body->model = "arm.glb"; }},
      {"model back", [&] { body->model = "m.glb"; }},
      {"carried by another", [&] { held->object()->set_parent(engine.find("Other")); }},
      {"held in a grip", [&] { held->object()->set_parent(engine.create_object("Grip", engine.find("Other"))); }},
      {"the grip draws a rig of its own",
       [&] { held->object()->parent()->add_component<SkinnedMeshRenderer>()->model = "arm.glb"; }},
  };
  for (const Edit& e : edits) {
    SceneObject* o = held->object();
    const Vec3 before = o->position();
    e.apply();
    engine.step(1.0 / 60);
    if (e.stays) {
      const Vec3 after = o->position();
      EXPECT_EQ(std::memcmp(&before, &after, sizeof(Vec3)), 0) << e.what;
      continue;
    }
    SceneObject* fresh = engine.create_object("Fresh", o->parent());
    auto* f = fresh->add_component<BoneAttachment>();
    f->bone = held->bone, f->otherBone = held->otherBone, f->offset = held->offset, f->rotation = held->rotation;
    f->Follow();
    EXPECT_NE(fresh->position(), o->parent()->position()) << e.what << ": the new attachment was not placed";
    const Vec3 p = o->position(), fp = fresh->position();
    const Quat q = o->rotation(), fq = fresh->rotation();
    EXPECT_EQ(std::memcmp(&p, &fp, sizeof(Vec3)), 0) << e.what;
    EXPECT_EQ(std::memcmp(&q, &fq, sizeof(Quat)), 0) << e.what;
    engine.destroy_immediate(fresh);
  }
}
