// What the page does for the game: speech synthesis, new tabs, the persistent file system, and
// the page's own state (touch screen, portrait pause, back gesture, render scale). Each call is a
// few lines of JavaScript in browser.cpp; page/torvane.js sets up the state they read.
#pragma once
#include <string>

namespace web {

// Speaks a line with the browser's speech synthesis, cutting off the line before it. `voice` is
// the game's synthesizer name ("en-us+f3"): its "+f"/"+m" variant picks a higher or lower pitch.
// rate, pitch and volume are factors of the normal values.
void speak(const std::string& text, const std::string& voice, float rate, float pitch, float volume);
// Opens the link in a new tab, without giving it a handle on this page; false when refused.
bool open_in_new_tab(const std::string& url);
// Writes the in-memory copy of the data folder to the browser's storage (IndexedDB).
void sync_data_folder();
// The text of a file on the page's own origin (a script or config beside index.html); false
// when it cannot be fetched.
bool fetch_same_origin_text(const std::string& path, std::string& out);

bool is_touch_screen();
// True while the page asks the game to stand still (a phone held upright).
bool is_paused_by_page();
// Presses of the phone's back gesture (or the browser's back button) since the last call.
int take_back_presses();
// Device pixels per CSS pixel the canvas is drawn at: the screen's ratio times the render scale.
void set_render_scale(double scale);
double device_pixel_ratio();
// Tells the page the game drew its first frame (the loading screen goes; tests wait for it), and
// when each step of the start ended (a JSON object of milliseconds since main began).
void report_first_frame(double ms_since_start, const std::string& phases_json);

}  // namespace web
