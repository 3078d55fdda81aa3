// Entry point: the headless runner, the desktop shell, or a tool command.
#include <filesystem>
#include <iostream>

#include "app/host.h"
#include "app/script.h"

#if __has_include("app/todo_command.h")
#include "app/todo_command.h"
#define TORVANE_HAVE_TODO 1
#endif
#if defined(TORVANE_WINDOW_MODULE) && __has_include("app/shell/shell.h")
#include "app/shell/shell.h"
#include "platform/desktop/shared_library.h"
#define TORVANE_SHELL_READY 1
#endif

namespace {

#ifdef TORVANE_SHELL_READY
// The window (SDL2, OpenGL, Dear ImGui, the renderer and the shell) is a module beside the
// program, opened only when a window is asked for: linked in, it would load its fifty-odd
// libraries at every start, headless runs included. nullptr with the reason in `error`.
decltype(&torvane_window_main) open_window_module(std::string& error) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    error = std::string("the window module cannot be found: /proc/self/exe: ") + ec.message();
    return nullptr;
  }
  const std::string file = (self.parent_path() / TORVANE_WINDOW_MODULE).string();
  void* module = platform::open_shared_library(file, error);
  decltype(&torvane_window_main) run = nullptr;
  if (!module || !platform::bind_library_function(module, file, "torvane_window_main", run, error)) return nullptr;
  return run;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  app::HostOptions options;
  std::string error;
  if (!app::parse_options(argc, argv, options, error)) {
    std::cerr << "torvane: " << error << "\n" << app::usage();
    return 2;
  }
  if (options.help) {
    std::cout << app::usage();
    return 0;
  }
  if (options.has_shell_query) {
#ifdef TORVANE_SHELL_READY
    return open_window_module(error) ? 0 : 1;
#else
    return 1;
#endif
  }
  if (!options.rest.empty()) {
#ifdef TORVANE_HAVE_TODO
    if (options.rest[0] == "todo")
      return run_todo_command(std::vector<std::string>(options.rest.begin() + 1, options.rest.end()));
#endif
    std::cerr << "torvane: unknown command " << options.rest[0] << "\n" << app::usage();
    return 2;
  }
#ifndef TORVANE_SHELL_READY
  options.headless = true;
#else
  decltype(&torvane_window_main) run_window = nullptr;
  // Before the game is set up, so a broken installation says so at once.
  if (!options.headless && !(run_window = open_window_module(error))) {
    std::cerr << "torvane: no window: " << error << "\n(--headless plays without one)\n";
    return 1;
  }
#endif
  app::Host host(options);
  if (!host.init(error)) {
    std::cerr << "torvane: " << error << "\n";
    return 2;
  }
  if (options.headless) return app::run_headless(host);
#ifdef TORVANE_SHELL_READY
  if (!host.load_start_scene(error)) {
    std::cerr << "torvane: " << error << "\n";
    return 2;
  }
  // In the window a script only sets the game up (a level part-played, for a screenshot); then the
  // window takes over from where it left the game.
  if (!options.script_file.empty()) {
    app::ScriptRunner runner(host.engine());
    runner.set_fail_on_load_errors(!options.lenient);
    if (!runner.run_file(options.script_file, error)) {
      std::cerr << "torvane: script failed: " << error << "\n";
      return 1;
    }
  }
  ShellOptions so;
  so.seconds = options.seconds;
  so.screenshot = options.screenshot;
  so.width = options.window_width, so.height = options.window_height;
  return run_window(host.engine(), so);
#else
  return 0;
#endif
}
