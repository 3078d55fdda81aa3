// The cross-promotion panel's refresh, which the in-house banner runs on its timer. The panel's
// folder stands above this one, so it hands the refresh in when the program starts; the banner
// never names the panel's type.
#pragma once
#include <functional>

namespace ads {

void set_promo_refresh(std::function<void()> refresh);
// Refreshes the live panel; nothing happens without one.
void refresh_promo_panel();

}  // namespace ads
