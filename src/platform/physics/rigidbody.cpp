// The body marker: colliders on an object with a Rigidbody, or under one, move as that body.
#include "platform/physics/rigidbody.h"

#include "platform/core/engine.h"

namespace platform {

void Rigidbody::reflect(TypeBuilder<Rigidbody>& t) {
  t.field("isKinematic", &Rigidbody::isKinematic);
}
TORVANE_REGISTER(Rigidbody)

}  // namespace platform
