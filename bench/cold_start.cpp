// Cold start of the real program (the quillhaven executable beside this benchmark, so the release
// build when run from out/release/bin) under X (a private Xvfb when DISPLAY is unset): from
// starting the process to its window appearing, and to the window's pixels showing the painted
// page, which is what a user waits for. Each run starts a fresh process on a fresh data folder.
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
#include "shell/tests/gtk/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 7;
constexpr double kGoalMs = 1000;
// A painted page shows its background, text and controls; an unpainted view is one flat colour.
constexpr int kPaintedColours = 8;
constexpr auto kRunLimit = std::chrono::seconds(20);
constexpr auto kPoll = std::chrono::milliseconds(4);

struct Run {
  std::optional<double> window_ms;
  std::optional<double> painted_ms;
};

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A window that disappears between two requests is no reason to stop.
int ignore_x_errors(Display*, XErrorEvent*) {
  return 0;
}

pid_t start_program(const std::filesystem::path& program, const std::filesystem::path& data) {
  const pid_t child = fork();
  if (child == 0) {
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

Run measure_once(Display* display, const std::filesystem::path& program,
                 const std::filesystem::path& data) {
  Run run;
  const auto start = Clock::now();
  const pid_t child = start_program(program, data);
  std::optional<Window> window;
  while (Clock::now() - start < kRunLimit && !run.painted_ms) {
    if (!window) window = qh::bench::find_window(display, "Quillhaven");
    if (window) {
      if (!run.window_ms) run.window_ms = ms_since(start);
      if (qh::bench::window_colours(display, *window, kPaintedColours) >= kPaintedColours)
        run.painted_ms = ms_since(start);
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
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("qh-bench-start-" + std::to_string(getpid()));

  std::vector<double> window_ms;
  std::vector<double> painted_ms;
  for (int i = 0; i < kRuns; ++i) {
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    const Run run = measure_once(display, program, data);
    std::printf("run %d: window after %s ms, page painted after %s ms\n", i + 1,
                run.window_ms ? std::to_string(static_cast<int>(*run.window_ms)).c_str() : "-",
                run.painted_ms ? std::to_string(static_cast<int>(*run.painted_ms)).c_str() : "-");
    if (run.window_ms) window_ms.push_back(*run.window_ms);
    if (run.painted_ms) painted_ms.push_back(*run.painted_ms);
  }
  std::filesystem::remove_all(data);
  XCloseDisplay(display);

  std::printf("program: %s\n", program.c_str());
  print_figure("start to window shown", window_ms, kRuns);
  print_figure("start to first painted screen", painted_ms, kRuns);
  std::printf("goal: first painted screen within %.0f ms (median)\n", kGoalMs);
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3)
    std::printf("(machine load average during the runs: %.1f)\n", load[0]);
  std::fflush(nullptr);
  qh::shell::testing::stop_display();
  return painted_ms.size() == static_cast<std::size_t>(kRuns) ? 0 : 1;
}
