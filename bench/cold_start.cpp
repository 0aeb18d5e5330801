// Cold start of the real program (the quillhaven executable beside this benchmark, so the release
// build when run from out/release/bin) under X (a private Xvfb when DISPLAY is unset) and on a
// session bus (a private one when none is there), as on a desktop: from starting the process to
// its window appearing, to the page's first paint, and to the first screen a user can act on,
// the set-up form with its button, which is what a user waits for. Each run starts a fresh
// process on a fresh data folder with the caches of an earlier start; one more run starts on a
// fresh home, as the very first start after installing does.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/window_watch.h"
#include "shell/tests/gtk/reporting_daemon.h"
#include "shell/tests/gtk/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 7;
constexpr double kGoalMs = 1000;
// A painted page shows its background, text and controls; an unpainted view is one flat colour.
constexpr int kPaintedColours = 8;
// The set-up and unlock forms end in the primary button, filled with the accent gradient
// (#7c5cff to #6a4bff). The brand's dot, which the loading screen shows alone, holds a few
// dozen such pixels; the button some thousands.
constexpr qh::bench::Rgb kAccentLow{0x62, 0x43, 0xf0};
constexpr qh::bench::Rgb kAccentHigh{0x84, 0x64, 0xff};
constexpr int kButtonSamples = 150;
constexpr auto kRunLimit = std::chrono::seconds(20);
constexpr auto kPoll = std::chrono::milliseconds(4);

struct Run {
  std::optional<double> window_ms;
  std::optional<double> painted_ms;
  std::optional<double> screen_ms;
};

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A window that disappears between two requests is no reason to stop.
int ignore_x_errors(Display*, XErrorEvent*) {
  return 0;
}

// A desktop session has a bus: the program registers its single instance there, and GTK and
// WebKit look for the accessibility bus on it. Without one they would take other paths.
std::optional<pid_t> ensure_session_bus() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
      address != nullptr && address[0] != '\0')
    return std::nullopt;
  const auto bus = qh::shell::testing::start_reporting_daemon([](const std::string& fd) {
    return std::vector<std::string>{"dbus-daemon", "--session", "--nofork",
                                    "--print-address=" + fd};
  });
  if (!bus) return std::nullopt;
  setenv("DBUS_SESSION_BUS_ADDRESS", bus->line.c_str(), 1);
  return bus->pid;
}

pid_t start_program(const std::filesystem::path& program, const std::filesystem::path& data,
                    const std::optional<std::filesystem::path>& fresh_home) {
  const pid_t child = fork();
  if (child == 0) {
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    if (fresh_home) {
      setenv("HOME", fresh_home->c_str(), 1);
      unsetenv("XDG_CACHE_HOME");
      unsetenv("XDG_CONFIG_HOME");
    }
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

Run measure_once(Display* display, const std::filesystem::path& program,
                 const std::filesystem::path& data,
                 const std::optional<std::filesystem::path>& fresh_home = std::nullopt) {
  Run run;
  const auto start = Clock::now();
  const pid_t child = start_program(program, data, fresh_home);
  std::optional<Window> window;
  while (Clock::now() - start < kRunLimit && !run.screen_ms) {
    if (!window) window = qh::bench::find_window(display, "Quillhaven");
    if (window) {
      if (!run.window_ms) run.window_ms = ms_since(start);
      if (!run.painted_ms &&
          qh::bench::window_colours(display, *window, kPaintedColours) >= kPaintedColours)
        run.painted_ms = ms_since(start);
      if (run.painted_ms &&
          qh::bench::pixels_between(display, *window, kAccentLow, kAccentHigh) >= kButtonSamples)
        run.screen_ms = ms_since(start);
    }
    std::this_thread::sleep_for(kPoll);
  }
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  // The next run must not find this run's window.
  const auto gone = Clock::now();
  while (qh::bench::find_window(display, "Quillhaven") &&
         Clock::now() - gone < std::chrono::seconds(5))
    std::this_thread::sleep_for(kPoll);
  return run;
}

std::string ms_text(const std::optional<double>& ms) {
  return ms ? std::to_string(static_cast<int>(*ms)) : std::string("-");
}

void print_figure(const char* what, std::vector<double> values, int runs) {
  if (values.empty()) {
    std::printf("%s: never, in %d runs\n", what, runs);
    return;
  }
  std::sort(values.begin(), values.end());
  std::printf("%s: median %.0f ms, fastest %.0f ms, slowest %.0f ms (%zu of %d runs)\n", what,
              values[values.size() / 2], values.front(), values.back(), values.size(), runs);
}

}  // namespace

int main(int, char** argv) {
  qh::shell::testing::ensure_display();
  const std::optional<pid_t> bus = ensure_session_bus();
  const std::filesystem::path program =
      std::filesystem::canonical("/proc/self/exe").parent_path() / "quillhaven";
  if (!std::filesystem::exists(program)) {
    std::fprintf(stderr, "%s: no program at %s\n", argv[0], program.c_str());
    return 1;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
    return 1;
  }
  XSetErrorHandler(ignore_x_errors);
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("qh-bench-start-" + std::to_string(getpid()));
  const std::filesystem::path data = scratch / "data";
  const std::filesystem::path home = scratch / "home";

  // The first run also starts what a desktop session already runs (the accessibility bus).
  std::filesystem::create_directories(data);
  measure_once(display, program, data);

  std::vector<double> window_ms;
  std::vector<double> painted_ms;
  std::vector<double> screen_ms;
  for (int i = 0; i < kRuns; ++i) {
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    const Run run = measure_once(display, program, data);
    std::printf("run %d: window after %s ms, page painted after %s ms, set-up form after %s ms\n",
                i + 1, ms_text(run.window_ms).c_str(), ms_text(run.painted_ms).c_str(),
                ms_text(run.screen_ms).c_str());
    if (run.window_ms) window_ms.push_back(*run.window_ms);
    if (run.painted_ms) painted_ms.push_back(*run.painted_ms);
    if (run.screen_ms) screen_ms.push_back(*run.screen_ms);
  }

  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  std::filesystem::create_directories(home);
  const Run first = measure_once(display, program, data, home);
  std::filesystem::remove_all(scratch);
  XCloseDisplay(display);

  std::printf("program: %s\n", program.c_str());
  print_figure("start to window shown", window_ms, kRuns);
  print_figure("start to the page's first paint", painted_ms, kRuns);
  print_figure("start to the first screen (set-up form painted)", screen_ms, kRuns);
  std::printf("goal: first screen within %.0f ms (median)\n", kGoalMs);
  std::printf("very first start on a fresh home: window after %s ms, set-up form after %s ms\n",
              ms_text(first.window_ms).c_str(), ms_text(first.screen_ms).c_str());
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3)
    std::printf("(machine load average during the runs: %.1f)\n", load[0]);
  std::fflush(nullptr);
  if (bus) {
    kill(*bus, SIGTERM);
    waitpid(*bus, nullptr, 0);
  }
  qh::shell::testing::stop_display();
  return screen_ms.size() == static_cast<std::size_t>(kRuns) && first.screen_ms ? 0 : 1;
}
