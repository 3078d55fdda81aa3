// An ad item of a scrolling list that joins the list only once its cross-promotion content has
// loaded, and keeps the banner view shown while it lives.
#pragma once
#include "ads/ScrollViewAdd.h"
#include "platform/core/behaviour.h"
#include "platform/ui/ui.h"

class LevelsAdsHandler : public platform::Behaviour {
  TORVANE_TYPE(LevelsAdsHandler)
 public:
  platform::Ref<platform::ScrollRect> m_ScrollRect;  // found among its ancestors
  platform::Ref<ScrollViewAdd> m_ScrollViewAdd;      // found among its descendants
  int c = 0;                                         // its sibling index at creation

  void awake() override;
  void update() override;
  platform::Sequence AdsLoadCheck();
};
