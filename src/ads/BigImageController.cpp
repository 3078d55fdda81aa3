// In-house full-screen image.
#include "ads/BigImageController.h"

#include "platform/core/engine.h"
#include "platform/services/device.h"

// Each time the image is enabled, it looks up "IH_Complete" afresh and draws a number that decides
// whether children 3 and 1 are activated.
void BigImageController::reflect(platform::TypeBuilder<BigImageController>& t) {
  t.field("mine", &BigImageController::mine);
  t.field("inhouse", &BigImageController::inhouse);
}
TORVANE_REGISTER(BigImageController)

void BigImageController::on_enable() {
  platform::SceneObject* complete = engine().find("IH_Complete");
  inhouse = complete ? complete->child(1) : nullptr;
  mine = engine().device().random_range(0, 3);
  if (!inhouse) return;
  // A view that is already up overrides the draw: a 0 or 2 becomes 1.
  if (inhouse->active_self())
    mine = 1;
  else if (mine != 1)
    return;
  if (platform::SceneObject* extra = complete->child(3)) extra->set_active(true);
  inhouse->set_active(true);
}
