// Entry point: the headless runner, the desktop shell, or a tool command.
#include <iostream>

#include "app/host.h"
#include "app/script.h"

#if __has_include("app/todo_command.h")
#include "app/todo_command.h"
#define TORVANE_HAVE_TODO 1
#endif
#if defined(TORVANE_HAVE_SHELL) && __has_include("app/shell/shell.h")
#include "app/shell/shell.h"
#define TORVANE_SHELL_READY 1
#endif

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
    return 0;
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
  return run_desktop_shell(host.engine(), so);
#else
  return 0;
#endif
}
