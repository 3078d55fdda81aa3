// Reads glTF 2.0 files (.glb, or .gltf with its buffers) into Models with tinygltf, converting
// them to the engine's axes (see model.h). Images stay encoded: only the renderer decodes them.
#pragma once
#include <memory>
#include <string>

#include "platform/assets/model.h"

namespace platform {

// nullptr and a one-line reason when the file is missing or is not a glTF the engine can draw
// (no triangles, broken accessors ...). `name` is what the model is called in messages.
std::shared_ptr<Model> load_model_file(const std::string& path, const std::string& name, std::string& error);

}  // namespace platform
