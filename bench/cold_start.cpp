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
#include <string_view>
#include <thread>
#include <vector>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "bench/window_watch.h"
#include "harness/child_process.h"
#include "harness/xvfb.h"
#include "shell/src/gtk/painting.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 11;
constexpr double kGoalRatio = 1.1;
constexpr char kProgramTitle[] = "Quillhaven";
constexpr char kBareTitle[] = "Bare WebKitGTK view";
constexpr char kBareViewArgument[] = "--bare-view";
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

// One button in the set-up form's accent gradient on the page's background, about its size.
constexpr char kBarePage[] =
    "<!doctype html><html style=\"background:#0f1117\"><body>"
    "<button style=\"margin:300px 420px;padding:12px 24px;border:0;border-radius:10px;"
    "color:#fff;font:600 15px sans-serif;background:linear-gradient(135deg,#7c5cff,#6a4bff)\">"
    "Vault erstellen</button></body></html>";

// The bare view's process: the window, sized as the program's, and nothing else.
int run_bare_view() {
  qh::shell::choose_painting();
  if (!gtk_init_check()) return 1;
  GtkWindow* window = GTK_WINDOW(gtk_window_new());
  gtk_window_set_title(window, kBareTitle);
  gtk_window_set_default_size(window, 1040, 720);
  WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
  WebKitWebView* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr));
  g_object_unref(session);
  if (qh::shell::web_view_paints_on_cpu())
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_window_set_child(window, GTK_WIDGET(view));
  webkit_web_view_load_html(view, kBarePage, nullptr);
  gtk_window_present(window);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
  return 0;
}

// What one run starts: a program, its arguments, and the title of its window.
struct Target {
  std::filesystem::path program;
  const char* argument;  // nullptr for none
  const char* title;
};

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
  qh::testing::ChildCommand command(
      {"dbus-daemon", "--session", "--nofork",
       "--print-address=" + std::string(qh::testing::kLineDescriptor)});
  command.errors = qh::testing::ChildCommand::Errors::Silenced;
  qh::testing::ChildProcess bus(std::move(command));
  const auto& address = bus.first_line();
  if (!address || address->empty()) return std::nullopt;
  setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
  return bus.release();
}

pid_t start_program(const Target& target, const std::filesystem::path& data,
                    const std::optional<std::filesystem::path>& fresh_home) {
  const pid_t child = fork();
  if (child == 0) {
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    if (fresh_home) {
      setenv("HOME", fresh_home->c_str(), 1);
      unsetenv("XDG_CACHE_HOME");
      unsetenv("XDG_CONFIG_HOME");
    }
    execl(target.program.c_str(), target.program.c_str(), target.argument,
          static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

Run measure_once(Display* display, const Target& target, const std::filesystem::path& data,
                 const std::optional<std::filesystem::path>& fresh_home = std::nullopt) {
  Run run;
  const auto start = Clock::now();
  const pid_t child = start_program(target, data, fresh_home);
  std::optional<Window> window;
  while (Clock::now() - start < kRunLimit && !run.screen_ms) {
    if (!window) window = qh::bench::find_window(display, target.title);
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
  while (qh::bench::find_window(display, target.title) &&
         Clock::now() - gone < std::chrono::seconds(5))
    std::this_thread::sleep_for(kPoll);
  return run;
}

std::string ms_text(const std::optional<double>& ms) {
  return ms ? std::to_string(static_cast<int>(*ms)) : std::string("-");
}

struct Figures {
  std::vector<double> window_ms;
  std::vector<double> painted_ms;
  std::vector<double> screen_ms;

  void add(const Run& run) {
    if (run.window_ms) window_ms.push_back(*run.window_ms);
    if (run.painted_ms) painted_ms.push_back(*run.painted_ms);
    if (run.screen_ms) screen_ms.push_back(*run.screen_ms);
  }
};

std::optional<double> median(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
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

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == kBareViewArgument) return run_bare_view();
  qh::testing::ensure_display();
  const std::optional<pid_t> bus = ensure_session_bus();
  const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");
  const Target program{self.parent_path() / "quillhaven", nullptr, kProgramTitle};
  const Target bare{self, kBareViewArgument, kBareTitle};
  if (!std::filesystem::exists(program.program)) {
    std::fprintf(stderr, "%s: no program at %s\n", argv[0], program.program.c_str());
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
  const auto fresh_data = [&] {
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
  };

  // The first runs also start what a desktop session already runs (the accessibility bus).
  fresh_data();
  measure_once(display, program, data);
  measure_once(display, bare, data);

  Figures ours;
  Figures floor;
  for (int i = 0; i < kRuns; ++i) {
    // In turn first, so that neither profits from what the other left in the caches.
    Run run;
    Run bare_run;
    fresh_data();
    if (i % 2 == 0) {
      run = measure_once(display, program, data);
      bare_run = measure_once(display, bare, data);
    } else {
      bare_run = measure_once(display, bare, data);
      fresh_data();
      run = measure_once(display, program, data);
    }
    std::printf(
        "run %d: window after %s ms, page painted after %s ms, set-up form after %s ms; "
        "bare view: window after %s ms, button after %s ms\n",
        i + 1, ms_text(run.window_ms).c_str(), ms_text(run.painted_ms).c_str(),
        ms_text(run.screen_ms).c_str(), ms_text(bare_run.window_ms).c_str(),
        ms_text(bare_run.screen_ms).c_str());
    ours.add(run);
    floor.add(bare_run);
  }

  fresh_data();
  std::filesystem::create_directories(home);
  const Run first = measure_once(display, program, data, home);
  std::filesystem::remove_all(scratch);
  XCloseDisplay(display);

  std::printf("program: %s\n", program.program.c_str());
  print_figure("start to window shown", ours.window_ms, kRuns);
  print_figure("start to the page's first paint", ours.painted_ms, kRuns);
  print_figure("start to the first screen (set-up form painted)", ours.screen_ms, kRuns);
  print_figure("bare view: start to window shown", floor.window_ms, kRuns);
  print_figure("bare view: start to its button painted", floor.screen_ms, kRuns);
  const std::optional<double> screen = median(ours.screen_ms);
  const std::optional<double> bare_screen = median(floor.screen_ms);
  if (screen && bare_screen)
    std::printf("set-up form / bare view's button: %.2f (medians; goal: at most %.1f)\n",
                *screen / *bare_screen, kGoalRatio);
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
  qh::testing::stop_display();
  const auto all = [](const std::vector<double>& values) {
    return values.size() == static_cast<std::size_t>(kRuns);
  };
  return all(ours.screen_ms) && all(floor.screen_ms) && first.screen_ms ? 0 : 1;
}
