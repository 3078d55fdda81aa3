// The one resolver that turns names in scene files, timeline signals and runner scripts into
// objects, timelines and sprites. Timelines and sprites come from the engine's caches; objects from
// a look-up the caller chooses (the loader's scene-first rule, the runner's targets), or by default
// any live object by name or path.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/core/reflection.h"

namespace platform {

class Engine;

class EngineRefResolver : public RefResolver {
 public:
  // Sets `error` and returns nullptr when nothing is found.
  using ObjectLookup = std::function<SceneObject*(const std::string& path, std::string& error)>;

  explicit EngineRefResolver(Engine& engine, ObjectLookup lookup = {});

  SceneObject* resolve_object(const std::string& path, std::string& error) override;
  std::shared_ptr<const TimelineAsset> resolve_timeline(const std::string& name, std::string& error) override;
  std::shared_ptr<const Sprite> resolve_sprite(const std::string& name, std::string& error) override;

 private:
  Engine& engine_;
  ObjectLookup lookup_;
};

}  // namespace platform
