// The simple shapes an object draws when it names no model.
#include "platform/assets/mesh_primitive.h"

#include "platform/core/engine.h"

namespace platform {

void MeshPrimitive::reflect(TypeBuilder<MeshPrimitive>& t) {
  t.field("shape", &MeshPrimitive::shape)
      .field("size", &MeshPrimitive::size)
      .field("color", &MeshPrimitive::color)
      .field("glow", &MeshPrimitive::glow);
}
TORVANE_REGISTER(MeshPrimitive)

}  // namespace platform
