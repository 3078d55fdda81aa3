// The cross-promotion refresh hook; see PromoRefresh.h.
#include "ads/PromoRefresh.h"

namespace ads {
namespace {

std::function<void()>& hook() {
  static std::function<void()> f;
  return f;
}

}  // namespace

void set_promo_refresh(std::function<void()> refresh) {
  hook() = std::move(refresh);
}

void refresh_promo_panel() {
  if (hook()) hook()();
}

}  // namespace ads
