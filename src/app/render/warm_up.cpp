// The splash's warm-up draws: one model file a frame, each in a scene of its own.
#include "app/render/warm_up.h"

#include <algorithm>
#include <filesystem>

#include "app/render/scene_renderer.h"
#include "app/render/texture_cache.h"
#include "platform/assets/mesh_renderer.h"
#include "platform/assets/model_cache.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"

namespace render {

WarmUp::WarmUp(platform::Engine& game) : game_(game) {
  std::error_code ec;
  std::vector<std::string> models, images, sprites;
  for (const auto& entry : std::filesystem::directory_iterator(game.asset_path("models"), ec)) {
    const std::string name = entry.path().filename().string(), ext = entry.path().extension().string();
    if (ext == ".glb") models.push_back(name);
    if (ext == ".png") images.push_back(name);
  }
  for (const auto& entry : std::filesystem::directory_iterator(game.asset_path("sprites"), ec))
    if (entry.path().extension() == ".png") sprites.push_back(entry.path().stem().string());
  std::sort(models.begin(), models.end());
  std::sort(images.begin(), images.end());
  std::sort(sprites.begin(), sprites.end());
  files_ = models;
  if (!models.empty()) files_.insert(files_.end(), images.begin(), images.end());
  first_sprite_ = files_.size();
  files_.insert(files_.end(), sprites.begin(), sprites.end());
}

void WarmUp::step(SceneRenderer& renderer, TextureCache& sprites, int width, int height, unsigned fbo) {
  if (done()) return;
  const bool sprite = next_ >= first_sprite_;
  const std::string file = files_[next_++];
  if (sprite) {
    if (auto s = game_.sprite(file)) sprites.texture(*s);
    return;
  }
  const bool image = file.size() > 4 && file.compare(file.size() - 4, 4, ".png") == 0;
  // An image is drawn as the texture of the first model, as scenes override a model's texture.
  const std::string model_file = image ? (files_.empty() ? "" : files_.front()) : file;
  std::string error;
  std::shared_ptr<const platform::Model> model = game_.service<platform::ModelCache>().get(model_file, error);
  if (!model) return;
  const platform::Bounds b = model->bounds();
  if (b.empty()) return;

  // A scene of its own, holding the game's copy of the model: the game's scene is not touched.
  platform::EngineConfig config;
  config.asset_dir = game_.asset_path(".");
  platform::Engine scene(config);
  scene.log().set_echo(false, false);
  scene.service<platform::ModelCache>().adopt(model_file, model);
  platform::SceneObject* eye = scene.create_object("WarmUpCamera");
  auto* camera = eye->add_component<platform::Camera>();
  camera->depth = 1e6f;
  eye->set_position({0, 0, -3});
  scene.create_object("WarmUpLight")->add_component<platform::Light>();
  // Scaled into the view whole, so no piece is culled; once rigid and once following its skin.
  const float size = std::max(b.size().length(), 1e-3f);
  for (bool skinned : {false, true}) {
    if (skinned && model->skins.empty()) continue;
    platform::SceneObject* o = scene.create_object(skinned ? "WarmUpSkinned" : "WarmUpModel");
    const float k = 2.0f / size;
    o->set_local_scale({k, k, k});
    o->set_position((b.center() * -k));
    platform::MeshRenderer* mr =
        skinned ? o->add_component<platform::SkinnedMeshRenderer>() : o->add_component<platform::MeshRenderer>();
    mr->model = model_file;
    if (image) mr->texture = file;
  }
  renderer.render(scene, width, height, static_cast<GLuint>(fbo));
}

}  // namespace render
