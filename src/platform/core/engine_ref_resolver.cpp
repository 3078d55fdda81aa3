// The one resolver of references for the loader, timeline signals and the runner.
#include "platform/core/engine_ref_resolver.h"

#include "platform/core/engine.h"

namespace platform {

// Turns names into live objects, timelines and sprites. Objects go through the caller's look-up
// when one was given, otherwise through the engine's own search; timelines and sprites are asked
// of the engine, which gets the error string to fill.
EngineRefResolver::EngineRefResolver(Engine& engine, ObjectLookup lookup)
    : engine_(engine), lookup_(std::move(lookup)) {}

SceneObject* EngineRefResolver::resolve_object(const std::string& path, std::string& error) {
  // The look-up's answer is final: its nullptr is not retried with find_any, so the caller's rule
  // cannot be widened here.
  if (lookup_) return lookup_(path, error);
  SceneObject* o = engine_.find_any(path);
  if (!o) error = "no object at \"" + path + "\"";
  return o;
}

std::shared_ptr<const TimelineAsset> EngineRefResolver::resolve_timeline(const std::string& name, std::string& error) {
  return engine_.timeline(name, &error);
}

std::shared_ptr<const Sprite> EngineRefResolver::resolve_sprite(const std::string& name, std::string& error) {
  return engine_.sprite(name, &error);
}

}  // namespace platform
