// The body marker: colliders on an object with a Rigidbody, or under one, move as that body.
#pragma once
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/type_builder.h"

namespace platform {

class Rigidbody : public Component {
  TORVANE_TYPE(Rigidbody)
 public:
  bool isKinematic = true;

 protected:
  void on_attached() override;  // the colliders here and below now move as this body
};

}  // namespace platform
