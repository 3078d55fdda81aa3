// The splash's warm-up draws: one model file a frame, each in a scene of its own.
#include "app/render/warm_up.h"

#include <algorithm>
#include <filesystem>

#include "app/render/scene_renderer.h"
#include "app/render/texture_cache.h"
#include "platform/assets/mesh_primitive.h"
#include "platform/assets/mesh_renderer.h"
#include "platform/assets/model_cache.h"
#include "platform/assets/particle_system.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/core/settings.h"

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
  // With the game's graphics settings, then again with its shadows switched (the low preset, or
  // the automatic step down to it, draws without): each model, each image as the particles'
  // texture (once), the texture-less dot with the primitive shapes and the glows (kPrimitives).
  for (bool flipped : {false, true}) {
    for (const std::string& m : models) items_.push_back({m, flipped});
    if (!flipped)
      for (const std::string& i : images) items_.push_back({i, false});
    items_.push_back({kPrimitives, flipped});
  }
  first_sprite_ = items_.size();
  for (const std::string& s : sprites) items_.push_back({s, false});
}

void WarmUp::step(SceneRenderer& renderer, TextureCache& sprites, int width, int height, unsigned fbo) {
  if (done()) return;
  const bool sprite = next_ >= first_sprite_;
  const Item item = items_[next_++];
  const std::string& file = item.file;
  if (sprite) {
    if (auto s = game_.sprite(file)) sprites.texture(*s);
    return;
  }
  const bool image = file.size() > 4 && file.compare(file.size() - 4, 4, ".png") == 0;

  // A scene of its own, holding the game's copy of the model: the game's scene is not touched.
  platform::EngineConfig config;
  config.asset_dir = game_.asset_dir();  // the same paths, so the same texture cache entries
  platform::Engine scene(config);
  scene.log().set_echo(false, false);
  // Drawn as the game's frames are (multisampling, shadows, soft particles), or with the shadows
  // switched.
  auto& settings = scene.service<platform::Settings>();
  settings.merge(game_.service<platform::Settings>().all());
  if (item.flip_shadows) settings.set("shell.shadows", !settings.get_bool("shell.shadows", true));
  platform::SceneObject* eye = scene.create_object("WarmUpCamera");
  auto* camera = eye->add_component<platform::Camera>();
  camera->depth = 1e6f;
  eye->set_position({0, 0, -3});
  scene.create_object("WarmUpLight")->add_component<platform::Light>();
  // Every surface also see-through, as what stands between the camera and the player is drawn.
  renderer.set_see_through_copies(true);
  struct Off {
    SceneRenderer& r;
    ~Off() { r.set_see_through_copies(false); }
  } off{renderer};
  if (image || file == kPrimitives) {
    // Particles as the game's emitters draw them (blended and added, a spark's dark rim), with
    // this image or the plain dot, uploaded as the particles read it.
    for (int k = 0; k < 2; ++k) {
      platform::SceneObject* o = scene.create_object(k ? "WarmUpSparks" : "WarmUpSmoke");
      o->set_position({k ? 0.5f : -0.5f, 0, 0});
      auto* ps = o->add_component<platform::ParticleSystem>();
      ps->additive = k == 1;
      ps->outline = k == 1 ? 1.0f : 0.0f;
      if (image) ps->texture = file;
      ps->Play();
      ps->simulate_to(0);
      ps->simulate_to(0.25);  // some alive; the frame's own time, 0, only restarts the clock
    }
  }
  if (file == kPrimitives) {
    // The shapes of objects without a model, lit, see-through and glowing, across the view.
    struct Piece {
      const char* shape;
      float alpha;
      bool glow;
    };
    const Piece pieces[] = {{"box", 1, false},     {"plane", 1, false},  {"sphere", 1, false}, {"cylinder", 1, false},
                            {"capsule", 1, false}, {"box", 0.5f, false}, {"box", 1, true},     {"sphere", 0.6f, true}};
    float x = -1.4f;
    for (const Piece& piece : pieces) {
      platform::SceneObject* o = scene.create_object("WarmUpShape");
      o->set_position({x, 0.6f, 0});
      o->set_local_scale({0.3f, 0.3f, 0.3f});
      x += 0.4f;
      auto* mp = o->add_component<platform::MeshPrimitive>();
      mp->shape = piece.shape;
      mp->color.a = piece.alpha;
      mp->glow = piece.glow;
    }
  }
  if (image || file == kPrimitives) {
    renderer.render(scene, width, height, static_cast<GLuint>(fbo));
    return;
  }

  std::string error;
  std::shared_ptr<const platform::Model> model = game_.service<platform::ModelCache>().get(file, error);
  if (!model) return;
  const platform::Bounds b = model->bounds();
  if (b.empty()) return;
  scene.service<platform::ModelCache>().adopt(file, model);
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
    mr->model = file;
  }
  renderer.render(scene, width, height, static_cast<GLuint>(fbo));
}

}  // namespace render
