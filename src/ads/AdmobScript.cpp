// A marker behaviour.
#include "ads/AdmobScript.h"

void AdmobScript::reflect(platform::TypeBuilder<AdmobScript>&) {}
TORVANE_REGISTER(AdmobScript)
