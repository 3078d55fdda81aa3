// What the four usage-report senders share: identity fields, the two hit kinds and the sending.
//
// Each sender class derives from this and keeps its own class-wide `instance`; only the way the
// identity is filled differs between them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "analytics/MeasurementHit.h"
#include "platform/core/behaviour.h"

namespace platform {
class WebRequest;
}

class HitSender : public platform::Behaviour {
 public:
  std::string propertyID;
  std::string bundleID;
  std::string appName;
  std::string appVersion;
  std::string screenRes;
  std::string clientID;

  // A screen-view hit for the screen name `title`. Fire-and-forget: nothing comes back.
  void LogScreen(std::string title);
  // An event hit with category `titleCat` and action `titleAction`.
  void LogEvent(std::string titleCat, std::string titleAction);

  // The setting that holds the collector's scheme and host ("https://collector.example").
  static constexpr const char* kCollectorKey = "web.analytics_collector";
  // The property id a variant switches to when its flavour does not match the build.
  static constexpr const char* kPlaceholderProperty = "00-00000000-0";

 protected:
  // The class-wide instance rule, to be called from awake(): true when this sender became the
  // live one; false when one was live already, and then this sender's object is on its way out.
  template <class T>
  bool claim_instance(T*& instance) {
    if (instance && instance != this && instance->is_alive()) {
      discard_duplicate();
      return false;
    }
    instance = static_cast<T*>(this);
    keep_across_scenes();
    return true;
  }
  template <class T>
  void release_instance(T*& instance) {
    if (instance == this) instance = nullptr;
  }
  // Fills the identity once, before the first frame.
  void start() override;
  // Screen size and device id, which every sender fills the same way.
  void fill_device_identity();
  // The class's own identity rule; runs once, from start() or from the first hit when a caller
  // reports before this sender's start() has run (both are "before the first frame" to callers).
  virtual void fill_identity() = 0;
  bool is_duplicate() const { return duplicate_; }
  // The variants' per-frame rule: while the first scene of the build is the loaded scene, a
  // flavour mismatch switches the property to the placeholder for the rest of the run.
  void apply_placeholder_rule(bool flavour_mismatch);
  // The store flavour key: 1 in the Amazon flavour.
  bool is_amazon_flavour() const;

 private:
  void send(const std::string& url);
  platform::Sequence Process(std::shared_ptr<platform::WebRequest> request);
  void ensure_identity();
  void discard_duplicate();
  void keep_across_scenes();
  analytics::HitIdentity identity() const;

  bool identity_filled_ = false;
  bool duplicate_ = false;
  // The flavour key as last read, and the store's generation then (asked every frame).
  mutable bool amazon_ = false;
  mutable uint64_t amazon_generation_ = 0;
};

// Declares the shared fields and operations for a sender class T, in the order they are held.
template <class T>
void reflect_hit_sender(platform::TypeBuilder<T>& t) {
  t.field("propertyID", static_cast<std::string T::*>(&HitSender::propertyID));
  t.field("bundleID", static_cast<std::string T::*>(&HitSender::bundleID));
  t.field("appName", static_cast<std::string T::*>(&HitSender::appName));
  t.field("appVersion", static_cast<std::string T::*>(&HitSender::appVersion));
  t.field("screenRes", static_cast<std::string T::*>(&HitSender::screenRes));
  t.field("clientID", static_cast<std::string T::*>(&HitSender::clientID));
  t.op("LogScreen", &HitSender::LogScreen);
}
