// The desktop shell: the game in a window with 3D, canvas UI, mouse, keyboard and touch input,
// sound and speech. A second host of the same engine the headless runner drives; it only adds
// a real clock, drawing and devices, and changes nothing in how the game runs.
//
// Settings it reads: "shell.vsync" (bool, default true), "shell.max_fps" (frame cap, default 60,
// 0 = none), "shell.font" (TTF file, default DejaVu Sans), "shell.minimap.corner" ("top-right",
// "top-left", "bottom-right", "bottom-left"; default "top-right"), "shell.minimap.range" (metres
// from the player to the map's rim, default 25), "shell.minimap.show" (default true),
// "shell.show_stats" (the F3 overlay at start).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Engine;
}

struct ShellOptions {
  double seconds = 0;              // real seconds to run, then exit; 0 = until the window is closed
  std::string screenshot;          // PNG of the last frame, written on exit
  int width = 1280, height = 720;  // window size in screen points
};

// Opens the window on the loaded scene and runs it on the real clock until the window closes,
// the game quits or `seconds` pass. Returns the exit status (1 when no window can be opened).
int run_desktop_shell(platform::Engine& engine, const ShellOptions& options);

// run_desktop_shell under a name the program finds with dlsym in the window module.
extern "C" int torvane_window_main(platform::Engine& engine, const ShellOptions& options);

namespace shell {

// Where the F3 statistics panel's top-left corner sits in a window `height` points tall (top-left
// origin): at the left, below the HUD's top row (pause, objective, clock), so it never covers them.
inline float stats_overlay_top(float height) {
  return height * 0.13f + 8;
}
constexpr float kStatsOverlayLeft = 8;

// Frame times of the recent frames, for the F3 overlay and the render benchmark.
struct FrameStats {
  double last_ms = 0;
  int draw_calls = 0;  // 3D draws plus the UI's draw commands
  int meshes = 0;
  int objects = 0;
};

class DesktopShell {
 public:
  DesktopShell(platform::Engine& engine, ShellOptions options);
  ~DesktopShell();
  DesktopShell(const DesktopShell&) = delete;
  DesktopShell& operator=(const DesktopShell&) = delete;

  // Window, GL context, ImGui, renderer, fonts and sound; false with the reason (no display).
  bool open(std::string& error);
  // One frame of dt seconds: SDL events to input and UI, the engine's step, drawing, sound and
  // the swap. False once the window was closed or the game asked to quit.
  bool frame(double dt);
  // The real-clock loop of run_desktop_shell (vsync and the frame cap pace it).
  int run();

  // Keeps the pixels of the next frame (RGBA, top row first) before it is shown.
  void capture_next_frame();
  const std::vector<uint8_t>& captured_rgba() const;
  int captured_width() const;
  int captured_height() const;
  bool write_png(const std::string& path, std::string& error) const;

  // Drawable size in pixels, and window points per pixel (tests place SDL events with it).
  int drawable_width() const;
  int drawable_height() const;
  float points_per_pixel() const;
  void set_vsync(bool on);
  void set_frame_cap(double fps);  // 0: none
  const FrameStats& stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace shell
