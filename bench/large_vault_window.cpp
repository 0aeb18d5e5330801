// The real window with a large vault: 10,000 entries, 200 of them with a one-time code, in the
// program's own GTK window and web engine under X (a private Xvfb when DISPLAY is unset). Three
// waits a user has:
//   - from the click on "Entsperren" to the frame that shows the entry list, against the unlock
//     command's own time (the key derivation, which no page work can shorten);
//   - from one keystroke in the search field to the frame that shows the filtered list;
//   - one run of the once-a-second code refresh on the "2FA" tab, from its first request to the
//     frame that shows the new codes and bars.
//
// The window is driven by WebKitWebDriver, so the program must carry the automation mode: build
// it with the bench-window preset (release optimisation plus that mode; the shipped release
// build never has it) and run out/bench-window/bin/bench_large_vault_window. The times are taken
// in the page, with the page's own clock: at the event, and at the second animation frame after
// the DOM change, when the frame holding the change has been painted and handed on. The unlock
// command's time is its round trip as the page waits for it.
//
// Goals: unlock click to list painted <= unlock command + 300 ms; search keystroke to filtered
// list painted <= 50 ms; code refresh run <= 100 ms (medians).
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/src/files/data_dir.h"
#include "app/src/lib/vault_storage.h"
#include "core/src/json/parse.h"
#include "core/src/json/value.h"
#include "core/src/json/writer.h"
#include "core/src/vault/open_vault.h"
#include "shell/tests/gtk/xvfb.h"
#include "tests/fakes/fake_services.h"
#include "tools/config/config_data.h"

namespace {

using qh::json::Value;

constexpr int kEntries = 10'000;
constexpr int kEntriesWithCode = 200;
constexpr int kUnlockRuns = 5;
constexpr int kSearchRuns = 15;
// Watched a few at a time: a driver request that waits longer than 15 s is given up.
constexpr int kRefreshRuns = 12;
constexpr int kRefreshRunsPerWatch = 3;
constexpr double kUnlockGoalMs = 300;  // beyond the unlock command's own time
constexpr double kSearchGoalMs = 50;
constexpr double kRefreshGoalMs = 100;
constexpr std::string_view kPassword = "Korrekt-Pferd-Batterie-Heftklammer";
// One letter, as a user starts a search: it keeps 1,500 of the 10,000 entries (Bank, Kino,
// Kasse) and changes the rows in view.
constexpr std::string_view kSearchKey = "k";

// -- The vault ----------------------------------------------------------------------------------

// A base32 secret of 16 characters, different for every entry.
std::string secret_for(int n) {
  constexpr std::string_view kBase32Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::string secret;
  unsigned value = static_cast<unsigned>(n) * 2654435761u;
  for (int i = 0; i < 16; ++i) {
    secret.push_back(kBase32Alphabet[(value >> (i % 6 * 5)) % 32]);
    value = value * 1103515245u + 12345u;
  }
  return secret;
}

// Written with the default costs, as the program creates every vault.
void write_vault(const std::filesystem::path& folder) {
  auto vault = qh::vault::OpenVault::create(kPassword);
  if (!vault) throw std::runtime_error("cannot create the vault: " + vault.error().message());
  constexpr std::string_view kServiceNames[] = {
      "Bank",   "Mail", "Forum",   "Shop",  "Cloud",   "Kino",   "Reise", "Strom", "Git",  "Verein",
      "Schule", "Arzt", "Zeitung", "Musik", "Fitness", "Router", "Kasse", "Tarif", "Wiki", "Bahn"};
  constexpr int kServices = std::size(kServiceNames);
  for (int i = 0; i < kEntries; ++i) {
    qh::vault::Item item;
    item.title = std::string(kServiceNames[i % kServices]) + " " + std::to_string(1000 + i);
    item.favorite = i % 97 == 0;
    item.login = qh::vault::LoginData{"nutzer" + std::to_string(i),
                                      "nutzer" + std::to_string(i) + "@example.org",
                                      "Xq7!vR2#pL9$wK4&" + std::to_string(i),
                                      "https://example.org/" + std::to_string(i),
                                      "",
                                      {}};
    if (i % (kEntries / kEntriesWithCode) == 0)
      item.totp = qh::vault::TotpData{secret_for(i), std::string(kServiceNames[i % kServices]),
                                      "nutzer" + std::to_string(i)};
    if (auto added = vault->add_item(std::move(item), 1'700'000'000); !added)
      throw std::runtime_error("cannot add an entry: " + added.error().message());
  }
  auto bytes = vault->to_bytes();
  if (!bytes) throw std::runtime_error("cannot seal the vault: " + bytes.error().message());
  if (auto made = qh::files::create_folders(folder); !made)
    throw std::runtime_error("cannot create " + folder.string() + ": " + made.error());
  std::ofstream(folder / qh::app::kVaultFileName, std::ios::binary) << *bytes;
}

// -- WebDriver ----------------------------------------------------------------------------------

std::string json_text(std::string_view text) {
  std::string out;
  qh::json::write_string(out, text);
  return out;
}

int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    throw std::runtime_error("no free port");
  ::close(fd);
  return ntohs(address.sin_port);
}

// The driver's answer to one request: its "value", or an exception with its error.
Value call_driver(const std::string& url, std::string_view method, std::string_view body = "") {
  const auto answer = qh::fakes::http_request(url, method, body,
                                              "Content-Type: application/json; charset=utf-8\r\n");
  if (answer.status == 0) throw std::runtime_error(std::string(method) + " " + url + ": no answer");
  auto parsed = qh::json::parse_value(answer.body);
  const Value* value = parsed ? parsed->find("value") : nullptr;
  if (value == nullptr)
    throw std::runtime_error(std::string(method) + " " + url + ": " + answer.body.substr(0, 300));
  if (answer.status != 200) {
    const Value* message = value->find("message");
    throw std::runtime_error(
        std::string(method) + " " + url + ": " +
        (message ? std::string(message->as_string()) : answer.body.substr(0, 300)));
  }
  return *value;
}

class Driver {
 public:
  explicit Driver(const std::filesystem::path& program) {
    const int port = free_port();
    base_ = "http://127.0.0.1:" + std::to_string(port);
    process_ = fork();
    if (process_ == 0) {
      const std::string flag = "--port=" + std::to_string(port);
      execlp("WebKitWebDriver", "WebKitWebDriver", flag.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ready()) {
      if (std::chrono::steady_clock::now() > deadline)
        throw std::runtime_error("WebKitWebDriver did not get ready");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string capabilities =
        R"({"capabilities":{"alwaysMatch":{"webkitgtk:browserOptions":{"binary":)" +
        json_text(program.string()) + R"(,"args":["--automation"]}}}})";
    session_ =
        base_ + "/session/" +
        std::string(
            call_driver(base_ + "/session", "POST", capabilities).find("sessionId")->as_string());
    call_driver(session_ + "/timeouts", "POST", R"({"script":60000})");
  }

  ~Driver() {
    if (!session_.empty()) qh::fakes::http_request(session_, "DELETE");
    kill(process_, SIGTERM);
    waitpid(process_, nullptr, 0);
  }

  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // Runs `script` in the page as the body of an asynchronous function whose last argument is
  // the callback; the script hands it a JSON text, which comes back parsed.
  Value run(std::string_view script, std::string_view args_json = "[]") {
    const std::string body =
        "{\"script\":" + json_text(script) + ",\"args\":" + std::string(args_json) + "}";
    const Value answer = call_driver(session_ + "/execute/async", "POST", body);
    auto parsed = qh::json::parse_value(answer.as_string());
    if (!parsed) throw std::runtime_error("the page answered no JSON text");
    if (const Value* failure = parsed->find("failure"))
      throw std::runtime_error("in the page: " + std::string(failure->as_string()));
    return std::move(*parsed);
  }

 private:
  bool ready() {
    const auto answer = qh::fakes::http_request(base_ + "/status");
    return answer.status == 200 && answer.body.find("\"ready\":true") != std::string::npos;
  }

  pid_t process_ = 0;
  std::string base_;
  std::string session_;
};

// -- What runs in the page ----------------------------------------------------------------------

// Shared by every script below: waiting for a condition with a deadline, the time at which the
// frame after a change has been painted, and a record of every command the page sends (its
// name, argument id, when it was sent and when its answer arrived), taken by wrapping the
// bridge's message handler once.
constexpr std::string_view kPrelude = R"JS(
const done = arguments[arguments.length - 1];
const fail = (why) => done(JSON.stringify({ failure: String(why) }));
const until = (what, test, ms = 30000) => new Promise((resolve, reject) => {
  const deadline = performance.now() + ms;
  const look = () => {
    const found = test();
    if (found) resolve(found);
    else if (performance.now() > deadline) reject(new Error(what + ' not within ' + ms + ' ms'));
    else setTimeout(look, 10);
  };
  look();
});
const painted = () => new Promise((resolve) =>
  requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now()))));
const button = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === text);
const type = (field, text) => {
  field.focus();
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, text);
  field.dispatchEvent(new Event('input', { bubbles: true }));
};
if (!window.benchCalls) {
  const ipc = window.webkit.messageHandlers.ipc;
  const post = ipc.postMessage.bind(ipc);
  const calls = [];
  window.benchCalls = calls;
  // The page looks the handler up anew for every call; a handler object that nothing holds
  // may be collected and come back without the wrapper.
  window.benchIpc = ipc;
  ipc.postMessage = (message) => {
    const { cmd, payload } = JSON.parse(message);
    const call = { cmd, id: payload && payload.id, sent: performance.now(), answered: 0 };
    calls.push(call);
    const answer = post(message);
    const settle = () => { call.answered = performance.now(); };
    answer.then(settle, settle);
    return answer;
  };
}
const calls = window.benchCalls;
)JS";

// Waits for the unlock screen and fills in the password.
constexpr std::string_view kPrepareUnlock = R"JS(
(async () => {
  const [password] = arguments;
  const field = await until('the unlock screen', () => document.querySelector('input[placeholder="Master-Passwort"]'));
  type(field, password);
  done(JSON.stringify({}));
})().catch(fail);
)JS";

// Clicks "Entsperren" and waits for the frame that shows the rows of the list.
constexpr std::string_view kUnlock = R"JS(
(async () => {
  const unlock = await until('the unlock button', () => button('Entsperren'));
  const from = calls.length;
  let listed;
  const shown = new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      if (!document.querySelector('.list .row')) return;
      observer.disconnect();
      listed = performance.now();
      resolve(painted());
    });
    observer.observe(document.body, { childList: true, subtree: true });
  });
  const clicked = performance.now();
  unlock.click();
  const frame = await shown;
  const command = calls.slice(from).find((c) => c.cmd === 'unlock_vault');
  const listing = calls.slice(from).find((c) => c.cmd === 'list_items');
  if (!command || !listing)
    throw new Error('the list showed without unlock_vault and list_items, after ' +
                    calls.slice(from).map((c) => c.cmd).join(' '));
  done(JSON.stringify({
    painted: frame - clicked,
    unlock_command: command.answered - command.sent,
    list_command: listing.answered - listing.sent,
    listed: listed - clicked,
  }));
})().catch(fail);
)JS";

// Locks the vault and waits for the unlock screen.
constexpr std::string_view kLock = R"JS(
(async () => {
  (await until('the lock button', () => button('Sperren'))).click();
  await until('the unlock screen', () => document.querySelector('input[placeholder="Master-Passwort"]'));
  done(JSON.stringify({}));
})().catch(fail);
)JS";

// Types `text` into the empty search field (or empties it again) and waits for the frame that
// shows the list that follows; checks that every row in view matches.
constexpr std::string_view kSearch = R"JS(
(async () => {
  const [text] = arguments;
  const field = await until('the search field', () => document.querySelector('input.search'));
  const list = document.querySelector('.list');
  let changedAt;
  const changed = new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      observer.disconnect();
      changedAt = performance.now();
      resolve(painted());
    });
    observer.observe(list, { childList: true, subtree: true, characterData: true });
  });
  const typed = performance.now();
  type(field, text);
  const frame = await changed;
  const rows = [...list.querySelectorAll('.row')];
  const q = text.toLowerCase();
  const wrong = rows.filter((row) => !row.textContent.toLowerCase().includes(q)).length;
  if (rows.length === 0 || wrong > 0) throw new Error(rows.length + ' rows, ' + wrong + ' not matching ' + text);
  done(JSON.stringify({ painted: frame - typed, changed: changedAt - typed, rows: rows.length }));
})().catch(fail);
)JS";

// Opens the "2FA" tab and waits until every card built (those in view) shows a code.
constexpr std::string_view kOpenCodes = R"JS(
(async () => {
  const [cards] = arguments;
  (await until('the 2FA tab', () => button('2FA'))).click();
  const built = await until('cards with codes', () => {
    const codes = [...document.querySelectorAll('.totp-code')];
    const ready = codes.length > 0 && codes.length <= cards && codes.every((code) => /\d/.test(code.textContent));
    return ready && codes.length;
  });
  done(JSON.stringify({ built }));
})().catch(fail);
)JS";

// Watches `runs` runs of the code refresh on the "2FA" tab. A run asks totp_code for every entry
// with a code, always in the same order, and ends with the frame after the cards changed once its
// last answer was in. Runs may overlap (one starts every second, whatever the others do), so a
// run is told apart by its first and last id: the k-th request for the first id and the k-th for
// the last belong to the same run, as the native side answers in the order it was asked. The
// order of the ids is that of the first run after the list was loaded, which is ahead of every
// later run and so the first to ask for each id.
constexpr std::string_view kWatchRefreshRuns = R"JS(
(async () => {
  const [runs, perRun] = arguments;
  let from = calls.length - 1;
  while (from >= 0 && calls[from].cmd !== 'list_items') --from;
  if (from < 0) throw new Error('no list was loaded');
  let scanned = from + 1;
  const order = new Set();
  await until('one run of requests', () => {
    for (; scanned < calls.length && order.size < perRun; ++scanned)
      if (calls[scanned].cmd === 'totp_code') order.add(calls[scanned].id);
    return order.size === perRun;
  });
  const ids = [...order];
  const [first, last] = [ids[0], ids[perRun - 1]];
  const grid = document.querySelector('.auth-grid');
  const frames = [];
  const observer = new MutationObserver(() => {
    const at = performance.now();
    painted().then((frame) => frames.push({ at, frame }));
  });
  observer.observe(grid, { attributes: true, childList: true, subtree: true, characterData: true });
  const watchedFrom = calls.length;
  const starts = [];
  const ends = [];
  let seen = from + 1;
  const scan = () => {
    for (; seen < calls.length; ++seen) {
      const call = calls[seen];
      if (call.cmd !== 'totp_code') continue;
      if (call.id === first) starts.push({ call, index: seen });
      if (call.id === last) ends.push(call);
    }
  };
  scan();
  const skipped = starts.filter((start) => start.index < watchedFrom).length;
  const result = [];
  for (let run = skipped; run < skipped + runs; ++run) {
    await until('run ' + run, () => { scan(); return ends.length > run && ends[run].answered > 0; }, 20000);
    const start = starts[run].call.sent;
    const answered = ends[run].answered;
    const frame = await until('the cards after run ' + run, () => frames.find((f) => f.at >= answered), 5000);
    result.push({
      run: frame.frame - start,
      requests: answered - start,
      changed: frame.at - start,
      overlapped: starts.length > run + 1 && starts[run + 1].call.sent < answered,
    });
  }
  observer.disconnect();
  done(JSON.stringify(result));
})().catch(fail);
)JS";

// -- Figures ------------------------------------------------------------------------------------

double number(const Value& record, std::string_view key) {
  const Value* value = record.find(key);
  if (value == nullptr) throw std::runtime_error("the page gave no " + std::string(key));
  switch (value->kind()) {
    case Value::Kind::Float:
      return value->as_float();
    case Value::Kind::UInt:
      return static_cast<double>(value->as_uint());
    default:
      throw std::runtime_error("the page gave no number for " + std::string(key));
  }
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void print_figure(const char* what, std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::printf("%s: median %.1f ms, fastest %.1f ms, slowest %.1f ms (%zu runs)\n", what,
              median(values), values.front(), values.back(), values.size());
}

std::string script(std::string_view body) {
  return std::string(kPrelude) + std::string(body);
}

}  // namespace

int main(int, char** argv) {
  const std::filesystem::path program =
      std::filesystem::canonical("/proc/self/exe").parent_path() / "quillhaven";
  if (!std::filesystem::exists(program)) {
    std::fprintf(stderr, "%s: no program at %s\n", argv[0], program.c_str());
    return 1;
  }
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("qh-bench-window-" + std::to_string(getpid()));
  int status = 0;
  try {
    qh::shell::testing::ensure_display();
    std::filesystem::remove_all(data);
    write_vault(data / std::string(qh::config::identifier));
    // The driver starts the program, which inherits this.
    setenv("XDG_DATA_HOME", data.c_str(), 1);

    Driver driver(program);
    const std::string password_args = "[" + json_text(kPassword) + "]";

    std::vector<double> unlock_painted, unlock_command, unlock_beyond, listing;
    for (int run = 0; run < kUnlockRuns; ++run) {
      if (run > 0) driver.run(script(kLock));
      driver.run(script(kPrepareUnlock), password_args);
      const Value figures = driver.run(script(kUnlock));
      unlock_painted.push_back(number(figures, "painted"));
      unlock_command.push_back(number(figures, "unlock_command"));
      unlock_beyond.push_back(unlock_painted.back() - unlock_command.back());
      listing.push_back(number(figures, "list_command"));
      std::printf(
          "unlock %d: list painted after %.1f ms, unlock command %.1f ms, list_items %.1f ms, "
          "rows in the DOM after %.1f ms\n",
          run + 1, unlock_painted.back(), unlock_command.back(), listing.back(),
          number(figures, "listed"));
    }

    const std::string key_args = "[" + json_text(kSearchKey) + "]";
    std::vector<double> typed, cleared;
    for (int run = 0; run < kSearchRuns; ++run) {
      const Value narrowed = driver.run(script(kSearch), key_args);
      typed.push_back(number(narrowed, "painted"));
      const Value widened = driver.run(script(kSearch), "[\"\"]");
      cleared.push_back(number(widened, "painted"));
      std::printf(
          "search %d: \"%s\" in the DOM after %.1f ms, painted after %.1f ms (%.0f rows "
          "built); emptied: in the DOM after %.1f ms, painted after %.1f ms\n",
          run + 1, std::string(kSearchKey).c_str(), number(narrowed, "changed"), typed.back(),
          number(narrowed, "rows"), number(widened, "changed"), cleared.back());
    }

    const std::string code_args = "[" + std::to_string(kEntriesWithCode) + "]";
    const double built = number(driver.run(script(kOpenCodes), code_args), "built");
    std::printf("2FA tab: %.0f of %d cards built\n", built, kEntriesWithCode);
    std::fflush(stdout);

    std::vector<double> refresh, requests;
    bool overlapped = false;
    const std::string watch_args =
        "[" + std::to_string(kRefreshRunsPerWatch) + "," + std::to_string(kEntriesWithCode) + "]";
    for (int watched = 0; watched < kRefreshRuns; watched += kRefreshRunsPerWatch) {
      const Value runs = driver.run(script(kWatchRefreshRuns), watch_args);
      for (const Value& run : runs.as_array()) {
        refresh.push_back(number(run, "run"));
        requests.push_back(number(run, "requests"));
        if (const Value* flag = run.find("overlapped"); flag && flag->as_bool()) overlapped = true;
        std::printf(
            "code refresh %zu: requests took %.1f ms, cards in the DOM after %.1f ms, "
            "painted after %.1f ms\n",
            refresh.size(), requests.back(), number(run, "changed"), refresh.back());
      }
    }

    std::printf("program: %s\n", program.c_str());
    std::printf("vault: %d entries, %d with a one-time code, default key derivation costs\n",
                kEntries, kEntriesWithCode);
    print_figure("unlock click to list painted", unlock_painted);
    print_figure("  unlock command (round trip)", unlock_command);
    print_figure("  beyond the unlock command", unlock_beyond);
    print_figure("  list_items (round trip)", listing);
    print_figure("search keystroke to filtered list painted", typed);
    print_figure("  emptying the search to full list painted", cleared);
    print_figure("code refresh run, first request to cards painted", refresh);
    print_figure("  its requests, first sent to last answered", requests);
    if (overlapped) std::printf("  (runs overlapped: a run took longer than the timer's second)\n");
    const bool met = median(unlock_beyond) <= kUnlockGoalMs && median(typed) <= kSearchGoalMs &&
                     median(cleared) <= kSearchGoalMs && median(refresh) <= kRefreshGoalMs;
    std::printf(
        "goals: unlock click to list painted <= unlock command + %.0f ms; search keystroke "
        "<= %.0f ms; code refresh run <= %.0f ms (medians): %s\n",
        kUnlockGoalMs, kSearchGoalMs, kRefreshGoalMs, met ? "met" : "MISSED");
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
      std::printf("(machine load average during the runs: %.1f)\n", load[0]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    status = 1;
  }
  std::fflush(nullptr);
  std::error_code ignored;
  std::filesystem::remove_all(data, ignored);
  qh::shell::testing::stop_display();
  return status;
}
