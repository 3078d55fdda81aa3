// A view that holds the game while it covers the screen.
#include "platform/ui/full_screen_view.h"

#include "platform/core/engine.h"

namespace platform {

void FullScreenView::reflect(TypeBuilder<FullScreenView>&) {}
TORVANE_REGISTER(FullScreenView)

void FullScreenView::on_enable() {
  engine().hold_game(this);
}

void FullScreenView::on_disable() {
  engine().release_game(this);
}

// A view destroyed while shown must not leave the game held for good.
void FullScreenView::on_destroy() {
  engine().release_game(this);
}

}  // namespace platform
