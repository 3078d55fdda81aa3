// Builds scene objects from scene and template JSON, checking every field and reference.
#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace platform {

class Engine;
class SceneObject;
struct Scene;

struct SceneLoader {
  // Parses a file; on a syntax error returns false with the message (the running scene stays).
  static bool read_json_file(const std::string& path, nlohmann::json& out, std::string& error);

  // Creates every object of a scene document as roots of `scene`. Faults are appended to
  // `errors` ("file: object path: field: message") and the faulty piece is skipped.
  // Returns the created roots; awake/on_enable are the caller's (the engine's) to run.
  // Each object keeps a pointer into the shared document (its description, for copies of live objects),
  // never a copy of it.
  static std::vector<SceneObject*> build_scene(Engine& engine, Scene& scene,
                                               const std::shared_ptr<const nlohmann::json>& doc,
                                               const std::string& file, std::vector<std::string>& errors);

  // Creates one object (and its subtree) from an object description, e.g. a stored template.
  static SceneObject* build_object(Engine& engine, Scene* scene, SceneObject* parent,
                                   const std::shared_ptr<const nlohmann::json>& desc, const std::string& file,
                                   std::vector<std::string>& errors);
};

}  // namespace platform
