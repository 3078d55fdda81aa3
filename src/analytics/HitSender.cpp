// What the four usage-report senders share: identity fields, the two hit kinds and the sending.
#include "analytics/HitSender.h"

#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/services/device.h"
#include "platform/services/settings_store.h"
#include "platform/services/web.h"
#include "shared/SettingsKeys.h"

void HitSender::start() {
  ensure_identity();
}

void HitSender::ensure_identity() {
  if (identity_filled_) return;
  identity_filled_ = true;
  fill_identity();
}

void HitSender::fill_device_identity() {
  const platform::Input& in = engine().input();
  screenRes = std::to_string(in.screen_width) + "x" + std::to_string(in.screen_height);
  clientID = engine().device().unique_identifier();
}

void HitSender::apply_placeholder_rule(bool flavour_mismatch) {
  if (flavour_mismatch && engine().is_first_scene_loaded()) propertyID = kPlaceholderProperty;
}

bool HitSender::is_amazon_flavour() const {
  platform::SettingsStore& store = engine().store();
  if (const uint64_t g = store.generation(); g != amazon_generation_) {
    amazon_generation_ = g;
    amazon_ = store.get_int(SettingsKeys::AmazonAds) == 1;
  }
  return amazon_;
}

void HitSender::discard_duplicate() {
  duplicate_ = true;
  // Deferred: this runs inside awake(), while the engine may still be walking the new scene.
  engine().destroy(object());
}

void HitSender::keep_across_scenes() {
  engine().dont_destroy_on_load(object());
}

analytics::HitIdentity HitSender::identity() const {
  return {propertyID, bundleID, appName, appVersion, screenRes, clientID};
}

void HitSender::LogScreen(std::string title) {
  if (duplicate_) return;
  ensure_identity();
  const std::string endpoint = engine().service<platform::Settings>().get_string(kCollectorKey);
  send(analytics::screen_view_url(endpoint, identity(), title));
}

void HitSender::LogEvent(std::string titleCat, std::string titleAction) {
  if (duplicate_) return;
  ensure_identity();
  const std::string endpoint = engine().service<platform::Settings>().get_string(kCollectorKey);
  send(analytics::event_url(endpoint, identity(), titleCat, titleAction));
}

void HitSender::send(const std::string& url) {
  // No collector configured: reporting is off, and nothing is sent (not even a request the web
  // client would refuse).
  if (engine().service<platform::Settings>().get_string(kCollectorKey).empty()) return;
  // Every hit has its own request and sequence, so hits in one frame do not wait on each other.
  start_sequence(Process(engine().web().get(url)));
}

platform::Sequence HitSender::Process(std::shared_ptr<platform::WebRequest> request) {
  // The collector's answer is never read; a failed hit is simply dropped.
  co_await platform::wait_request(request);
  request.reset();
}
