// The report sender of the cross-promotion panel in the Google Play flavour.
#pragma once
#include "analytics/HitSender.h"

class GoogleAnalytics_Android : public HitSender {
  TORVANE_TYPE(GoogleAnalytics_Android)
 public:
  // The live sender of this class; empty until the first one is created. Survives scene loads.
  static GoogleAnalytics_Android* instance;

  void awake() override;
  void update() override;
  void on_destroy() override;

 protected:
  // The identity fields are scene data; only the screen size and device id are filled here.
  void fill_identity() override { fill_device_identity(); }
};
