// The usage-report sender every screen, the ad facade and the popups report through.
#pragma once
#include "analytics/HitSender.h"

class GoogleAnalytics : public HitSender {
  TORVANE_TYPE(GoogleAnalytics)
 public:
  // The live sender; empty until the first one is created. Survives scene loads.
  static GoogleAnalytics* instance;

  void awake() override;
  void on_destroy() override;

 protected:
  // From the ad configuration and the store flavour: Google Play or Amazon property and version.
  void fill_identity() override;
};
