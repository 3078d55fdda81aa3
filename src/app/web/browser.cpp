// The page's side of the browser host; see browser.h.
#include "app/web/browser.h"

#include <emscripten.h>

#include <cstdlib>

// clang-format off
EM_JS(void, torvane_js_speak, (const char* text, const char* voice, double rate, double pitch, double volume), {
  if (typeof speechSynthesis === "undefined") return;
  speechSynthesis.cancel();
  const u = new SpeechSynthesisUtterance(UTF8ToString(text));
  const v = UTF8ToString(voice);
  u.lang = v.startsWith("en-us") || !v ? "en-US" : "en-GB";
  const variant = v.indexOf("+f") >= 0 ? 1.25 : v.indexOf("+m") >= 0 ? 0.85 : 1;
  u.rate = Math.min(10, Math.max(0.1, rate));
  u.pitch = Math.min(2, Math.max(0, pitch * variant));
  u.volume = Math.min(1, Math.max(0, volume));
  speechSynthesis.speak(u);
});

EM_JS(int, torvane_js_open_tab, (const char* url), {
  // With noopener the browser hands back no window even when it opened one, so a blocked popup
  // cannot be told apart: only a throw counts as refused.
  try { window.open(UTF8ToString(url), "_blank", "noopener,noreferrer"); return 1; } catch (e) { return 0; }
});

// The hook is looked up on Module at each call, so a sync asked for before the page has set it
// does nothing.
EM_JS(void, torvane_js_sync, (), {
  if (Module.torvaneSync) Module.torvaneSync();
});

// Hands back a zero-terminated UTF-8 copy on the C heap, which the caller must free, or null when
// the request throws or the status is outside 200 to 299. An empty file still gives a one-byte
// buffer, so it is not taken for a failure.
EM_JS(char*, torvane_js_fetch_text, (const char* path), {
  try {
    const xhr = new XMLHttpRequest();
    xhr.open("GET", UTF8ToString(path), false);  // the game waits for its script before it starts
    xhr.send(null);
    if (xhr.status < 200 || xhr.status >= 300) return 0;
    // The length leaves out the terminator, hence the extra byte: "é" takes 2 bytes, so n is 3.
    const n = lengthBytesUTF8(xhr.responseText) + 1;
    const p = _malloc(n);
    stringToUTF8(xhr.responseText, p, n);
    return p;
  } catch (e) {
    return 0;
  }
});

// Either sign is enough, so a laptop with a touch panel counts even when its main pointer is a
// mouse.
EM_JS(int, torvane_js_touch_screen, (), {
  return (navigator.maxTouchPoints > 0 || matchMedia("(pointer: coarse)").matches) ? 1 : 0;
});

EM_JS(int, torvane_js_paused, (), { return Module.torvanePaused ? 1 : 0; });

// Reading also resets the count, so each press is handed out once: after three presses the first
// call returns 3 and the next 0.
EM_JS(int, torvane_js_back_presses, (), {
  const n = Module.torvaneBackPresses || 0;
  Module.torvaneBackPresses = 0;
  return n;
});

EM_JS(void, torvane_js_render_scale, (double scale), {
  if (Module.torvaneSetRenderScale) Module.torvaneSetRenderScale(scale);
});

EM_JS(double, torvane_js_dpr, (), { return window.devicePixelRatio || 1; });

// The phases must be valid JSON, since JSON.parse throws on anything else.
EM_JS(void, torvane_js_first_frame, (double ms, const char* phases), {
  if (Module.torvaneFirstFrame) Module.torvaneFirstFrame(ms, JSON.parse(UTF8ToString(phases)));
});
// clang-format on

namespace web {

// The pointers need to last only for this call: the script copies both strings before it returns.
void speak(const std::string& text, const std::string& voice, float rate, float pitch, float volume) {
  torvane_js_speak(text.c_str(), voice.c_str(), rate, pitch, volume);
}
bool open_in_new_tab(const std::string& url) {
  return torvane_js_open_tab(url.c_str()) != 0;
}
void sync_data_folder() {
  torvane_js_sync();
}
// On failure `out` keeps its old value. On success the text is copied before the buffer from the
// script's _malloc is freed.
bool fetch_same_origin_text(const std::string& path, std::string& out) {
  char* text = torvane_js_fetch_text(path.c_str());
  if (!text) return false;
  out = text;
  std::free(text);
  return true;
}
bool is_touch_screen() {
  return torvane_js_touch_screen() != 0;
}
bool is_paused_by_page() {
  return torvane_js_paused() != 0;
}
int take_back_presses() {
  return torvane_js_back_presses();
}
void set_render_scale(double scale) {
  torvane_js_render_scale(scale);
}
double device_pixel_ratio() {
  return torvane_js_dpr();
}
void report_first_frame(double ms_since_start, const std::string& phases_json) {
  torvane_js_first_frame(ms_since_start, phases_json.c_str());
}

}  // namespace web
