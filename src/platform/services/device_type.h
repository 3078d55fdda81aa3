// Stand-in for the device-type check: tablet, phone or other, from the screen's size and density.
//
// The diagonal in inches is the screen's pixel diagonal over its density (Input's screen_width,
// screen_height and dpi, which the host sets); 6.5 inches and more is a tablet, less is a phone,
// and a screen without touch or without a density is something else.
// Settings: "device.type" ("tablet", "phone" or "other") overrides the measurement;
// "device.dpi" gives the density when the host's own is not the handset's (a desktop window);
// "device.tablet_inches" moves the tablet threshold (default 6.5). No script commands.
#pragma once

namespace platform {

class Engine;

enum class DeviceKind { Other, Phone, Tablet };
const char* device_kind_name(DeviceKind k);

class DeviceType {
 public:
  explicit DeviceType(Engine& engine) : engine_(engine) {}
  DeviceKind kind();
  bool is_tablet() { return kind() == DeviceKind::Tablet; }

 private:
  Engine& engine_;
};

}  // namespace platform
