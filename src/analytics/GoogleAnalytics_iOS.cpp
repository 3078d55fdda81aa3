// A report sender kept for an iOS build; nothing in this game reports through it.
#include "analytics/GoogleAnalytics_iOS.h"

GoogleAnalytics_iOS* GoogleAnalytics_iOS::instance = nullptr;

void GoogleAnalytics_iOS::reflect(platform::TypeBuilder<GoogleAnalytics_iOS>& t) { reflect_hit_sender(t); }
TORVANE_REGISTER(GoogleAnalytics_iOS)

void GoogleAnalytics_iOS::awake() { claim_instance(instance); }

void GoogleAnalytics_iOS::update() {
  if (!is_duplicate()) apply_placeholder_rule(true);
}

void GoogleAnalytics_iOS::on_destroy() { release_instance(instance); }
