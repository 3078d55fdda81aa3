// Device-type check from the screen the host reports, with a settings override.
#include "platform/services/device_type.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/settings.h"

namespace platform {

// Names the device kinds and decides which one applies. kind() lets a recognised setting win and
// otherwise measures the screen; nothing is cached, so each call, is_tablet() included, reads the
// settings again and records another event.
const char* device_kind_name(DeviceKind k) {
  switch (k) {
    case DeviceKind::Other:
      return "other";
    case DeviceKind::Phone:
      return "phone";
    case DeviceKind::Tablet:
      return "tablet";
  }
  return "?";
}

DeviceKind DeviceType::kind() {
  const Settings& s = engine_.service<Settings>();
  const Input& in = engine_.input();
  const std::string forced = s.get_string("device.type");
  DeviceKind k;
  // Stays 0 in the event when the kind was forced or could not be measured.
  double inches = 0;
  if (forced == "tablet") {
    k = DeviceKind::Tablet;
  } else if (forced == "phone") {
    k = DeviceKind::Phone;
  } else if (forced == "other") {
    k = DeviceKind::Other;
  } else {
    if (!forced.empty())
      engine_.log().error("device type: unknown \"device.type\" \"" + forced + "\"; measuring the screen");
    const double dpi = s.get_double("device.dpi", in.dpi);
    if (!in.touch_supported || dpi <= 0) {
      k = DeviceKind::Other;
    } else {
      // 1080 x 1920 pixels has a diagonal of about 2203: at 320 dpi that is 6.9 inches, a tablet
      // by default, at 400 dpi 5.5, a phone.
      inches = std::hypot(double(in.screen_width), double(in.screen_height)) / dpi;
      k = inches >= s.get_double("device.tablet_inches", 6.5) ? DeviceKind::Tablet : DeviceKind::Phone;
    }
  }
  engine_.events().record("device type", {{"answer", device_kind_name(k)}, {"inches", inches}});
  return k;
}

}  // namespace platform
