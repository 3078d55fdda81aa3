// The engine's service accessors: the settings store, the web client and the device, with the
// defaults made on first use when a host hands in none (the web client is the host kind's own,
// platform/services/host_services.h), and sprites decoded by the device.
#include <unistd.h>

#include <filesystem>

#include "platform/core/engine.h"
#include "platform/services/device.h"
#include "platform/services/host_services.h"
#include "platform/services/image_decoder.h"
#include "platform/services/settings_store.h"
#include "platform/services/web.h"

namespace platform {

// Hands out the engine's services, making a default the first time one is asked for and none is
// set. Callers are served through a plain pointer, which may point at a host's object or at the
// engine's own; the matching own_ pointer keeps the latter alive. Polling and the work queries
// test the plain pointer first, so asking about a service does not create it. Sprites are loaded
// by name and kept in a cache.
SettingsStore& Engine::store() {
  if (!store_) {
    own_store_ = std::make_shared<MemorySettingsStore>();
    store_ = own_store_.get();
  }
  return *store_;
}

WebClient& Engine::web() {
  if (!web_) {
    own_web_ = make_web_client(WebLimits{}, &events_);
    web_ = own_web_.get();
  }
  return *web_;
}

bool Engine::web_in_flight() const {
  return web_ && web_->transfers_running() > 0;
}

bool Engine::background_work_unfinished() {
  return (web_ && web_->transfers_unfinished() > 0) || pending_work_.count() > 0 ||
         (device_ && device_->writes_unfinished() > 0) ||
         (has_service<ImageDecoder>() && service<ImageDecoder>().unfinished() > 0);
}

Device& Engine::device() {
  if (!device_) {
    // Process id and engine address together keep the folders of engines alive at the same time
    // apart, in one process or in several.
    std::string dir = (std::filesystem::temp_directory_path() / ("torvane-" + std::to_string(::getpid()) + "-" +
                                                                 std::to_string(reinterpret_cast<uintptr_t>(this))))
                          .string();
    auto* device = new Device(dir, log_, &events_);
    device->set_url_opener(std::make_unique<RecordingUrlOpener>());
    // The device is deleted before its folder, so its destructor still finds the files there. The
    // error_code form reports a failed removal without throwing out of the deleter.
    own_device_ = std::shared_ptr<Device>(device, [dir](Device* d) {
      delete d;
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
    device_ = own_device_.get();
  }
  return *device_;
}

void Engine::poll_services() {
  if (web_) web_->poll();
  if (device_) device_->poll();
  if (store_) store_->poll();
}

void Engine::release_own_services() {
  own_device_.reset();
  own_web_.reset();
  own_store_.reset();
}

void Engine::set_sprite_pixels(bool on) {
  if (on != sprite_pixels_) sprite_cache_.clear();  // none kept without the pixels now wanted
  sprite_pixels_ = on;
}

std::shared_ptr<const Sprite> Engine::sprite(const std::string& name, std::string* error) {
  auto it = sprite_cache_.find(name);
  if (it != sprite_cache_.end()) return it->second;
  std::string path = asset_path("sprites/" + name + ".png");
  std::string err;
  auto img = load_image_file(path, &err, sprite_pixels_);
  // A failure is not cached, so the next request for this name tries the file again.
  if (!img) {
    if (error) *error = "sprite \"" + name + "\": " + path + ": " + err;
    return nullptr;
  }
  auto s = std::make_shared<Sprite>();
  s->image = std::make_shared<const Bitmap>(std::move(*img));
  s->name = name;
  sprite_cache_[name] = s;
  return s;
}

}  // namespace platform
