// A marker behaviour.
#include "ads/firebaseAnalytics.h"

// Registers the type with no fields or ops to reflect.
void firebaseAnalytics::reflect(platform::TypeBuilder<firebaseAnalytics>&) {}
TORVANE_REGISTER(firebaseAnalytics)
