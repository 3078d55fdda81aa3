// Reads glTF 2.0 files (.glb, or .gltf with its buffers) into Models with tinygltf, converting
// them to the engine's axes (see model.h). Images stay encoded: only the renderer decodes them.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "platform/assets/model.h"

namespace platform {

// nullptr and a one-line reason when the file is missing or is not a glTF the engine can draw
// (no triangles, broken accessors ...). `name` is what the model is called in messages.
std::shared_ptr<Model> load_model_file(const std::string& path, const std::string& name, std::string& error);

// The same from bytes already read: a .glb when `binary`, else a .gltf whose buffers are files
// relative to `base_dir`.
std::shared_ptr<Model> load_model_data(const unsigned char* bytes, size_t size, bool binary,
                                       const std::string& base_dir, const std::string& name, std::string& error);

}  // namespace platform
