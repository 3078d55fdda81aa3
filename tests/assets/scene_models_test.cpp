// The game's own scenes against the committed models: every model a scene or template names
// exists under assets/models, loads, and holds the node the object draws; the people have their
// clips and skins the GPU path can take.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/assets/model_loader.h"
#include "torvane_paths.h"

using platform::Model;

namespace {

namespace fs = std::filesystem;
const fs::path kAssets = TORVANE_ASSET_DIR;

struct Reference {
  std::string where;  // file: object path: component
  std::string model, node;
};

nlohmann::json read_json(const fs::path& p) {
  std::ifstream f(p);
  return nlohmann::json::parse(f);
}

// The renderers an object carries, its template's first, then the instance's overrides on ".".
void collect(const nlohmann::json& obj, const std::string& file, const std::string& parent,
             std::vector<Reference>& out) {
  nlohmann::json comps = nlohmann::json::array();
  nlohmann::json children = obj.value("children", nlohmann::json::array());
  if (obj.contains("template")) {
    auto t = read_json(kAssets / "templates" / (obj["template"].get<std::string>() + ".json"));
    comps = t.value("components", nlohmann::json::array());
    for (const auto& ch : t.value("children", nlohmann::json::array())) children.push_back(ch);
  }
  for (const auto& c : obj.value("components", nlohmann::json::array())) comps.push_back(c);
  if (obj.contains("overrides") && obj["overrides"].contains(".")) {
    for (auto it = obj["overrides"]["."].begin(); it != obj["overrides"]["."].end(); ++it) {
      auto dot = it.key().find('.');
      if (dot == std::string::npos) continue;
      for (auto& c : comps)
        if (c.value("type", "") == it.key().substr(0, dot)) c[it.key().substr(dot + 1)] = it.value();
    }
  }
  std::string path = parent.empty() ? obj.value("name", "?") : parent + "/" + obj.value("name", "?");
  for (const auto& c : comps) {
    std::string type = c.value("type", "");
    if (type == "MeshRenderer" || type == "SkinnedMeshRenderer")
      out.push_back({file + ": " + path + ": " + type, c.value("model", ""), c.value("node", "")});
  }
  for (const auto& ch : children) collect(ch, file, path, out);
}

std::vector<Reference> references_in(const fs::path& file) {
  std::vector<Reference> out;
  auto doc = read_json(file);
  std::string name = file.filename().string();
  if (doc.contains("objects"))
    for (const auto& o : doc["objects"]) collect(o, name, "", out);
  else
    collect(doc, name, "", out);
  return out;
}

std::vector<fs::path> scene_files() {
  std::vector<fs::path> out;
  for (const char* dir : {"scenes", "templates"})
    for (const auto& e : fs::directory_iterator(kAssets / dir))
      if (e.path().extension() == ".json") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

const Model* load(const std::string& file, std::string& error) {
  static std::map<std::string, std::shared_ptr<Model>> cache;
  static std::map<std::string, std::string> errors;
  if (!cache.count(file)) {
    std::string e;
    cache[file] = platform::load_model_file((kAssets / "models" / file).string(), file, e);
    errors[file] = e;
  }
  error = errors[file];
  return cache[file].get();
}

class SceneModels : public ::testing::TestWithParam<fs::path> {};

TEST_P(SceneModels, EveryReferencedModelLoadsAndHasItsNode) {
  for (const Reference& r : references_in(GetParam())) {
    SCOPED_TRACE(r.where);
    ASSERT_FALSE(r.model.empty()) << "a renderer without a model";
    ASSERT_TRUE(fs::exists(kAssets / "models" / r.model)) << r.model << " is not in assets/models";
    std::string error;
    const Model* m = load(r.model, error);
    ASSERT_NE(m, nullptr) << error;
    if (!r.node.empty()) {
      EXPECT_GE(m->find_node(r.node), 0) << "no node \"" << r.node << "\" in " << r.model;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Assets, SceneModels, ::testing::ValuesIn(scene_files()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                           std::string n =
                               info.param.parent_path().filename().string() + "_" + info.param.stem().string();
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// The scenes draw something with models at all (a table of files that lost their wiring fails).
TEST(SceneModels, TheGameplayAndCharacterScenesDrawModels) {
  EXPECT_GT(references_in(kAssets / "scenes" / "MainGamePlay.json").size(), 100u);
  EXPECT_GE(references_in(kAssets / "scenes" / "CharacterSelection.json").size(), 2u);
}

class PersonModel : public ::testing::TestWithParam<std::string> {};

TEST_P(PersonModel, HasTheSixClipsAndAFourJointSkin) {
  std::string error;
  const Model* m = load(GetParam(), error);
  ASSERT_NE(m, nullptr) << error;
  for (const char* clip : {"Idle", "Walk", "Run", "Work", "Talk", "Celebrate"}) {
    const auto* c = m->find_clip(clip);
    ASSERT_NE(c, nullptr) << GetParam() << " has no clip " << clip;
    EXPECT_GT(c->duration, 0.2f) << clip;
  }
  ASSERT_EQ(m->skins.size(), 1u);
  EXPECT_EQ(m->skins[0].inverse_bind.size(), m->skins[0].joints.size());
  size_t skinned_vertices = 0;
  for (const auto& mesh : m->meshes)
    for (const auto& prim : mesh.primitives)
      for (const auto& v : prim.vertices) {
        float sum = v.weights[0] + v.weights[1] + v.weights[2] + v.weights[3];
        EXPECT_NEAR(sum, 1.0f, 1e-3f);
        for (uint16_t j : v.joints) EXPECT_LT(j, m->skins[0].joints.size());
        ++skinned_vertices;
      }
  EXPECT_GT(skinned_vertices, 100u);
  // Stands on its feet 0.85 m below the origin, as the character objects expect.
  auto b = m->bounds();
  EXPECT_NEAR(b.min.y, -0.85f, 0.03f);
  EXPECT_GT(b.max.y, 0.85f);
}

INSTANTIATE_TEST_SUITE_P(Assets, PersonModel,
                         ::testing::Values("mechanic1.glb", "mechanic2.glb", "client.glb", "bystander.glb"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param.substr(0, info.param.find('.'));
                         });

// Rigid parts open through clips named as their Animator states are.
TEST(PartModels, DoorsAndBonnetsCarryTheirClips) {
  struct Case {
    const char* file;
    const char* clip;
  };
  for (const Case& c : {Case{"parts.glb", "DoorOpen"}, Case{"parts.glb", "OpenBonet"}, Case{"parts.glb", "Open"}}) {
    std::string error;
    const Model* m = load(c.file, error);
    ASSERT_NE(m, nullptr) << error;
    EXPECT_NE(m->find_clip(c.clip), nullptr) << c.file << " has no clip " << c.clip;
  }
}

// Where a point of `part` (in its own frame) ends up in `root`'s frame once `clip` has played.
platform::Vec3 after_clip(const Model& m, const char* root, const char* part, const char* clip, platform::Vec3 p) {
  platform::Pose pose = m.rest_pose();
  const auto* c = m.find_clip(clip);
  if (c) c->sample(c->duration, pose);
  std::vector<platform::Mat4> mats;
  m.node_matrices(pose, m.find_node(root), mats);
  return mats.at(static_cast<size_t>(m.find_node(part))).transform_point(p);
}

// The opening clips move the parts the way they open on the car (front at -z, the CarDoor on -x).
TEST(PartModels, BonnetLiftsItsFrontEdgeDoorSwingsOut) {
  std::string error;
  const Model* parts = load("parts.glb", error);
  ASSERT_NE(parts, nullptr) << error;
  for (const char* clip : {"OpenBonet", "Open"}) {
    platform::Vec3 front = after_clip(*parts, "Bonnet", "BonnetPanel", clip, {0, 0, -0.65f});
    EXPECT_GT(front.y, 0.5f) << clip << ": the bonnet's front edge should rise";
  }
  platform::Vec3 rear = after_clip(*parts, "Door", "DoorPanel", "DoorOpen", {0, 0, 0.55f});
  EXPECT_LT(rear.x, -0.5f) << "the door's rear edge should swing out to -x";
}

// A standing tyre's outer surface (tread band and shoulders, beyond the rim's radius) faces away
// from its axle, so the renderer's back-face cull keeps its near side: an inside-out band shows
// its far inside as a dark flat shape.
TEST(PartModels, TyresFaceAwayFromTheirAxle) {
  std::string error;
  const Model* parts = load("parts.glb", error);
  ASSERT_NE(parts, nullptr) << error;
  for (const char* name : {"Tyre", "TyreWorn", "Wheel", "WheelOld"}) {
    const int node = parts->find_node(name);
    ASSERT_GE(node, 0) << name;
    const int mesh = parts->nodes[static_cast<size_t>(node)].mesh;
    ASSERT_GE(mesh, 0) << name;
    int outer = 0;
    for (const platform::ModelPrimitive& p : parts->meshes[static_cast<size_t>(mesh)].primitives) {
      for (size_t t = 0; t + 2 < p.indices.size(); t += 3) {
        platform::Vec3 c[3];
        for (int k = 0; k < 3; ++k) {
          const float* q = p.vertices[p.indices[t + static_cast<size_t>(k)]].position;
          c[k] = {q[0], q[1], q[2]};
        }
        const platform::Vec3 mid = (c[0] + c[1] + c[2]) * (1.0f / 3);
        const platform::Vec3 radial{0, mid.y, mid.z};  // the axle runs along x
        if (radial.length() < 0.3f) continue;
        ++outer;
        const platform::Vec3 face = platform::cross(c[1] - c[0], c[2] - c[0]);
        const float* n = p.vertices[p.indices[t]].normal;
        EXPECT_GT(platform::dot(face, radial), 0)
            << name << ": an outer triangle is wound inwards at " << mid.y << ", " << mid.z;
        EXPECT_GT(platform::dot(platform::Vec3{n[0], n[1], n[2]}, radial), 0)
            << name << ": an outer normal points to the axle at " << mid.y << ", " << mid.z;
        if (HasFailure()) return;
      }
    }
    EXPECT_GT(outer, 0) << name << " has no outer surface";
  }
}

}  // namespace
