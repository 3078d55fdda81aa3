// The report sender of the cross-promotion panel in the Google Play flavour.
#include "analytics/GoogleAnalytics_Android.h"

GoogleAnalytics_Android* GoogleAnalytics_Android::instance = nullptr;

void GoogleAnalytics_Android::reflect(platform::TypeBuilder<GoogleAnalytics_Android>& t) { reflect_hit_sender(t); }
TORVANE_REGISTER(GoogleAnalytics_Android)

void GoogleAnalytics_Android::awake() { claim_instance(instance); }

void GoogleAnalytics_Android::update() {
  if (!is_duplicate()) apply_placeholder_rule(is_amazon_flavour());
}

void GoogleAnalytics_Android::on_destroy() { release_instance(instance); }
