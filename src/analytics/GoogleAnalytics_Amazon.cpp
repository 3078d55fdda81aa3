// The report sender of the cross-promotion panel in the Amazon flavour.
#include "analytics/GoogleAnalytics_Amazon.h"

GoogleAnalytics_Amazon* GoogleAnalytics_Amazon::instance = nullptr;

void GoogleAnalytics_Amazon::reflect(platform::TypeBuilder<GoogleAnalytics_Amazon>& t) { reflect_hit_sender(t); }
TORVANE_REGISTER(GoogleAnalytics_Amazon)

void GoogleAnalytics_Amazon::awake() { claim_instance(instance); }

void GoogleAnalytics_Amazon::update() {
  if (!is_duplicate()) apply_placeholder_rule(!is_amazon_flavour());
}

void GoogleAnalytics_Amazon::on_destroy() { release_instance(instance); }
