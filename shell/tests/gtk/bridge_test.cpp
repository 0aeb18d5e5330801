// The bridge, the asset scheme and the navigation rules in a real web view.
#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/src/json/parse.h"
#include "harness/xvfb.h"
#include "shell/src/gtk/app.h"
#include "shell/src/gtk/bridge.h"
#include "shell/src/gtk/opener.h"
#include "shell/src/ipc/router.h"
#include "shell/src/plugins/updater_plugin.h"
#include "shell/tests/gtk/minisign_key.h"
#include "shell/tests/gtk/page_script.h"
#include "shell/tests/ipc/recording_call.h"

namespace qh::shell {
const AssetTable& bridge_fixture_asset_table();

namespace {

using testing::spin_until;

// Every navigation any web view is asked to decide on. An emission hook runs before the
// window's own handler, which decides and ends the emission, so no handler of ours would see it.
class NavigationWatch {
 public:
  NavigationWatch()
      : signal_(g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW)),
        hook_(g_signal_add_emission_hook(signal_, 0, &NavigationWatch::on_decide, this, nullptr)) {}
  ~NavigationWatch() { g_signal_remove_emission_hook(signal_, hook_); }
  NavigationWatch(const NavigationWatch&) = delete;
  NavigationWatch& operator=(const NavigationWatch&) = delete;

  bool asked_for(std::string_view uri) const {
    return std::find(asked_.begin(), asked_.end(), uri) != asked_.end();
  }

 private:
  static gboolean on_decide(GSignalInvocationHint*, guint count, const GValue* values,
                            gpointer self) {
    if (count < 3 || g_value_get_enum(&values[2]) != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
      return TRUE;
    auto* decision = WEBKIT_NAVIGATION_POLICY_DECISION(g_value_get_object(&values[1]));
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(decision);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    static_cast<NavigationWatch*>(self)->asked_.emplace_back(uri != nullptr ? uri : "");
    return TRUE;  // stay connected
  }

  guint signal_;
  gulong hook_;
  std::vector<std::string> asked_;
};

// Records the address of every resource the view starts to load while it lives, the main
// resource of a page load included.
class ResourceWatch {
 public:
  explicit ResourceWatch(WebKitWebView* view)
      : view_(view),
        handler_(g_signal_connect(view, "resource-load-started",
                                  G_CALLBACK(&ResourceWatch::on_started), this)) {}
  ~ResourceWatch() { g_signal_handler_disconnect(view_, handler_); }
  ResourceWatch(const ResourceWatch&) = delete;
  ResourceWatch& operator=(const ResourceWatch&) = delete;

  const std::vector<std::string>& started() const { return started_; }

 private:
  static void on_started(WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest*,
                         gpointer self) {
    static_cast<ResourceWatch*>(self)->started_.emplace_back(webkit_web_resource_get_uri(resource));
  }

  WebKitWebView* view_;
  gulong handler_;
  std::vector<std::string> started_;
};

// A scheme the test serves itself: every request for it is recorded.
constexpr const char* kForeignScheme = "qhforeign";

struct Recorded {
  std::mutex mutex;
  std::vector<std::string> calls;  // "name payload"
  std::vector<std::string> launched;
  std::optional<Resolver> held;               // the call of "later", which the test answers itself
  std::vector<std::string> foreign_requests;  // of the test's own scheme
  int pages_lost = 0;                         // main thread only

  std::size_t call_count() {
    std::lock_guard lock(mutex);
    return calls.size();
  }

  std::size_t launch_count() {
    std::lock_guard lock(mutex);
    return launched.size();
  }
};

const std::string kValidUpdaterSettings =
    R"({"endpoints":["https://a.example/latest.json"],"pubkey":")" + testing::kGoodMinisignKey +
    "\"}";

AppContext fixture_context() {
  AppContext context;
  context.config.product_name = "Bridge test";
  context.config.identifier = "works.tamberly.quillhaven.test";
  context.config.windows = {{"main", "index.html", "Bridge test", 640, 480, 320, 240}};
  context.config.plugins["updater"] = kValidUpdaterSettings;
  context.package.name = "Bridge test";
  // Not the build's version: the answer must come from the context.
  context.package.version = {3, 14, 15};
  const Grant main_only{ExecutionContext::local, {"main"}, {}};
  for (const char* key : {"plugin:app|version", "plugin:window|title", "plugin:opener|open_url",
                          "plugin:updater|install"}) {
    context.permissions.allowed[key] = {main_only};
  }
  context.permissions.global_scopes["opener"] = Scope{{R"({"url":"https://*"})"}, {}};
  context.assets = std::make_unique<AssetSet>(bridge_fixture_asset_table());
  return context;
}

class BridgeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::ensure_display();
    recorded = new Recorded;
    Builder builder;
    builder.plugin(make_opener_plugin([](const std::string& url, LaunchDone done) {
      {
        std::lock_guard lock(recorded->mutex);
        recorded->launched.push_back(url);
      }
      done({});
    }));
    builder.plugin(make_updater_plugin());
    builder.on_page_lost([] { ++recorded->pages_lost; });
    builder.invoke_handler([](Call& call) {
      {
        std::lock_guard lock(recorded->mutex);
        recorded->calls.push_back(call.name + " " + testing::payload_text(call));
      }
      if (call.name == "is_unlocked") {
        call.resolver.resolve("false");
      } else if (call.name == "echo") {
        call.resolver.resolve(testing::payload_text(call));
      } else if (call.name == "fail") {
        call.resolver.reject_text("Vault ist gesperrt.");
      } else if (call.name == "later") {
        std::lock_guard lock(recorded->mutex);
        recorded->held = call.resolver;
      } else {
        return false;
      }
      return true;
    });
    auto built = builder.build(fixture_context());
    ASSERT_TRUE(built) << built.error();
    app = built->release();
    webkit_web_context_register_uri_scheme(
        webkit_web_view_get_context(app->main_web_view()), kForeignScheme,
        [](WebKitURISchemeRequest* request, gpointer) {
          {
            std::lock_guard lock(recorded->mutex);
            recorded->foreign_requests.emplace_back(webkit_uri_scheme_request_get_uri(request));
          }
          static constexpr char kPage[] = "<title>foreign</title>";
          GInputStream* stream =
              g_memory_input_stream_new_from_data(kPage, sizeof kPage - 1, nullptr);
          webkit_uri_scheme_request_finish(request, stream, sizeof kPage - 1, "text/html");
          g_object_unref(stream);
        },
        nullptr, nullptr);
    // Until the load has begun the view reports no load in progress, so ask the page itself
    // whether the fixture document, module scripts included, has finished loading.
    ASSERT_TRUE(spin_until([] {
      return page("return document.readyState + ' ' + location.href;") ==
             R"("complete quillhaven://localhost/index.html")";
    }));
  }

  // Runs `body` as an async function in the page; the JSON of what it returns.
  static std::string page(const std::string& body, GVariant* arguments = nullptr) {
    return page_in(app->main_web_view(), body, arguments);
  }

  using Outcome = testing::ScriptOutcome;

  static std::string page_in(WebKitWebView* view, const std::string& body,
                             GVariant* arguments = nullptr) {
    Outcome outcome;
    testing::start_script(view, body, arguments, outcome);
    EXPECT_TRUE(spin_until([&] { return outcome.done; })) << body;
    return outcome.json;
  }

  struct Settled {
    bool ok;
    std::string text;  // the resolved body text, or the rejection's message
  };

  static constexpr const char* kPostMessage =
      "try { return {ok: true, text: await window.webkit.messageHandlers.ipc.postMessage(m)}; }"
      " catch (e) { return {ok: false, text: e.message}; }";

  static GVariant* message_argument(const std::string& message) {
    GVariantDict dict;
    g_variant_dict_init(&dict, nullptr);
    g_variant_dict_insert(&dict, "m", "s", message.c_str());
    return g_variant_dict_end(&dict);
  }

  // Posts `message` as the page's bridge does and reports how the promise settled.
  static Settled post(const std::string& message, WebKitWebView* view = nullptr) {
    return settle(page_in(view != nullptr ? view : app->main_web_view(), kPostMessage,
                          message_argument(message)));
  }

  // A refused navigation leaves no trace to wait for: once the view has been asked about `uri`,
  // a script's round trip to the page, which comes after the decision's answer, lets a load that
  // was wrongly allowed, and stays in the page's web process, start its main resource first.
  static void wait_until_decided(const NavigationWatch& watch, std::string_view uri) {
    ASSERT_TRUE(spin_until([&] { return watch.asked_for(uri); })) << uri;
    page("return null;");
  }

  static Settled settle(const std::string& json) {
    const auto settled = json::parse_value(json);
    const json::Value* ok = settled ? settled->find("ok") : nullptr;
    const json::Value* text = settled ? settled->find("text") : nullptr;
    if (ok == nullptr || text == nullptr) return {false, "unreadable: " + json};
    return {*ok == json::Value::boolean(true), std::string(text->as_string())};
  }

  static App* app;
  static Recorded* recorded;
};

App* BridgeTest::app = nullptr;
Recorded* BridgeTest::recorded = nullptr;

TEST_F(BridgeTest, PageLoadsFromTheOwnSchemeWithItsModules) {
  EXPECT_STREQ(webkit_web_view_get_uri(app->main_web_view()), "quillhaven://localhost/index.html");
  EXPECT_EQ(page("return document.title + ' ' + document.documentElement.dataset.module;"),
            R"("Bridge fixture loaded")");
}

TEST_F(BridgeTest, CommandRoundTrip) {
  const auto before = recorded->call_count();
  const Settled answer = post(R"({"cmd":"is_unlocked","payload":{}})");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.text, "false");
  ASSERT_EQ(recorded->call_count(), before + 1);
  EXPECT_EQ(recorded->calls.back(), "is_unlocked {}");
}

// The dispatcher parses the payload, so what matters is that it arrives with the same value.
TEST_F(BridgeTest, PayloadArrivesWithTheSameValue) {
  const std::string payload = R"({"length": 20.5, "name":"Grüße \u00e9", "n":[1e2, -0, 7]})";
  const Settled answer = post(R"({"cmd":"echo","payload":)" + payload + "}");
  EXPECT_TRUE(answer.ok);
  const auto sent = json::parse_value(payload);
  const auto arrived = json::parse_value(answer.text);
  ASSERT_TRUE(sent && arrived) << answer.text;
  EXPECT_EQ(*arrived, *sent);
}

TEST_F(BridgeTest, RejectionCarriesTheJsonText) {
  const Settled answer = post(R"({"cmd":"fail"})");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, R"("Vault ist gesperrt.")");
}

TEST_F(BridgeTest, AnswerFromAnotherThreadReachesThePage) {
  Outcome outcome;
  testing::start_script(app->main_web_view(), kPostMessage, message_argument(R"({"cmd":"later"})"),
                        outcome);
  // The handler has returned once the main loop is back here with the call held.
  ASSERT_TRUE(spin_until([] {
    std::lock_guard lock(recorded->mutex);
    return recorded->held.has_value();
  }));
  Resolver resolver = [] {
    std::lock_guard lock(recorded->mutex);
    return *std::exchange(recorded->held, std::nullopt);
  }();
  std::thread([&resolver] { resolver.resolve("\"late\""); }).join();
  EXPECT_FALSE(outcome.done);
  ASSERT_TRUE(spin_until([&] { return outcome.done; }));
  const Settled answer = settle(outcome.json);
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.text, R"("late")");
}

// A page whose web process dies is loaded anew, and the application hears of it first; the call
// it was waiting for is rejected then, and what its task answers later reaches no page.
TEST_F(BridgeTest, APageThatDiesIsLoadedAgainAndItsWaitingCallRejected) {
  static Outcome lost_call;  // settles, if ever, after the test
  testing::start_script(app->main_web_view(), kPostMessage, message_argument(R"({"cmd":"later"})"),
                        lost_call);
  ASSERT_TRUE(spin_until([] {
    std::lock_guard lock(recorded->mutex);
    return recorded->held.has_value();
  }));
  const Resolver held = [] {
    std::lock_guard lock(recorded->mutex);
    return *std::exchange(recorded->held, std::nullopt);
  }();
  const int lost_before = recorded->pages_lost;
  page("window.beforeTheEnd = true; return null;");

  webkit_web_view_terminate_web_process(app->main_web_view());
  ASSERT_TRUE(spin_until([] {
    return page("return document.readyState + ' ' + (window.beforeTheEnd ?? 'fresh');") ==
           R"("complete fresh")";
  }));
  EXPECT_EQ(recorded->pages_lost, lost_before + 1);
  EXPECT_TRUE(held.answered());
  EXPECT_EQ(held.answer_count(), 1u);
  held.resolve(R"("late")");
  const Settled answer = post(R"({"cmd":"echo","payload":{"after":"reload"}})");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.text, R"({"after":"reload"})");
}

// When the program ends, no other program can paste what its page copied any more.
TEST_F(BridgeTest, TheEndOfTheLoopWithdrawsWhatThePageCopied) {
  GdkClipboard* clipboard = gdk_display_get_clipboard(gdk_display_get_default());
  gdk_clipboard_set_text(clipboard, "Kupfer-Zinn-93");  // as the engine serves the page's copy
  g_idle_add(
      [](gpointer running) {
        static_cast<App*>(running)->exit(0);
        return G_SOURCE_REMOVE;
      },
      app);
  EXPECT_EQ(app->run_loop(), 0);
  EXPECT_FALSE(
      gdk_content_formats_contain_gtype(gdk_clipboard_get_formats(clipboard), G_TYPE_STRING));
}

TEST_F(BridgeTest, BadCallsGetOneRejectionAndReachNothing) {
  struct Case {
    std::string message;
    std::string rejection_start;
  };
  const Case cases[] = {
      {"is_unlocked", R"("invalid command message)"},
      {R"({"payload":{}})", R"("invalid command message)"},
      {R"({"cmd":["is_unlocked"]})", R"("invalid command message)"},
      {R"({"cmd":"is_unlocked","payload":)" + std::string(5000, '[') + std::string(5000, ']') + "}",
       R"("invalid command message)"},
      {R"({"cmd":"plugin:nobody|run"})", R"("Command plugin:nobody|run is not allowed)"},
      {R"({"cmd":"plugin:window|set_title","payload":{"value":"x"}})",
       R"("Command plugin:window|set_title is not allowed)"},
      {R"({"cmd":"plugin:opener|open_path","payload":{"path":"/etc"}})",
       R"("Command plugin:opener|open_path is not allowed)"},
      {R"({"cmd":"plugin:window|title"})",
       R"("Command plugin:window|title is allowed but this program does not provide it")"},
      {R"({"cmd":"plugin:updater|install"})", R"("invalid args `rid` for command `install`)"},
      {R"({"cmd":"plugin:opener|open_url","payload":{"url":"file:///etc/passwd"}})",
       R"("Not allowed to open url file:///etc/passwd")"},
  };
  // The suite shares one record that other tests add to; only what these calls add counts.
  const auto calls_before = recorded->call_count();
  const auto launches_before = recorded->launch_count();
  for (const auto& c : cases) {
    const Settled answer = post(c.message);
    EXPECT_FALSE(answer.ok) << c.message;
    EXPECT_TRUE(answer.text.starts_with(c.rejection_start)) << c.message << " -> " << answer.text;
  }
  // A message that is not text at all.
  const Settled object =
      settle(page("try { return {ok: true, text: await "
                  "window.webkit.messageHandlers.ipc.postMessage({cmd: 'is_unlocked'})}; }"
                  " catch (e) { return {ok: false, text: e.message}; }"));
  EXPECT_FALSE(object.ok);
  EXPECT_TRUE(object.text.starts_with(R"("invalid command message)")) << object.text;

  EXPECT_EQ(recorded->call_count(), calls_before);
  EXPECT_EQ(recorded->launch_count(), launches_before);
}

TEST_F(BridgeTest, GrantedShellCommandAnswers) {
  const Settled answer = post(R"({"cmd":"plugin:app|version"})");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.text, R"("3.14.15")");
}

TEST_F(BridgeTest, UnknownPathsGetThePageShell) {
  const std::string shell = page("return await (await fetch('/index.html')).text();");
  EXPECT_NE(shell.find("Bridge fixture"), std::string::npos);
  for (const char* path : {"/", "/index", "/no/such/page", "/module"}) {
    EXPECT_EQ(page(std::string("return await (await fetch('") + path + "')).text();"), shell)
        << path;
  }
  EXPECT_NE(page("return await (await fetch('/module.js')).text();"), shell);
}

// The path is percent-decoded exactly once, and a stray "%" is just a character of a path that
// is not in the set.
TEST_F(BridgeTest, RequestPathsAreDecodedOnce) {
  const auto fetch_text = [](const char* path) {
    return page(std::string("try { return await (await fetch('") + path +
                "')).text(); } catch (e) { return 'failed: ' + e.message; }");
  };
  const std::string shell = fetch_text("/index.html");
  const std::string module = fetch_text("/module.js");
  EXPECT_EQ(fetch_text("/module%2Ejs"), module);
  EXPECT_EQ(fetch_text("/module%252Ejs"), shell);
  for (const char* path : {"/%zz", "/50%", "/a%00b", "/%ff"}) {
    EXPECT_EQ(fetch_text(path), shell) << path;
  }
}

// Another host under the program's own scheme, and another scheme on the program's host, are
// other origins. A page navigation that was wrongly allowed to either stays in the page's web
// process, so it has started to load its page (and asked the test's own scheme for it) before
// that process answers a script sent after the decision; a target on another host would load in
// a fresh web process a moment later, and could pass unseen.
TEST_F(BridgeTest, NavigationAwayFromTheOwnOriginIsRefused) {
  {
    std::lock_guard lock(recorded->mutex);
    recorded->foreign_requests.clear();  // the suite shares one record; start from an empty one
  }
  for (const std::string& target : {std::string("quillhaven://foreign.example/index.html"),
                                    std::string(kForeignScheme) + "://localhost/index.html"}) {
    const NavigationWatch watch;
    const ResourceWatch resources(app->main_web_view());
    page("location.href = '" + target + "'; return null;");
    wait_until_decided(watch, target);
    EXPECT_EQ(resources.started(), std::vector<std::string>{}) << target;
    EXPECT_STREQ(webkit_web_view_get_uri(app->main_web_view()), "quillhaven://localhost/index.html")
        << target;
    EXPECT_EQ(page("return document.title;"), R"("Bridge fixture")") << target;
  }
  std::lock_guard lock(recorded->mutex);
  EXPECT_EQ(recorded->foreign_requests, std::vector<std::string>{});
}

TEST_F(BridgeTest, NewWindowLinksGoToTheOpener) {
  {
    std::lock_guard lock(recorded->mutex);
    recorded->launched.clear();  // the suite shares one record; start from an empty one
  }
  page(
      "const a = document.createElement('a'); a.href = 'https://example.org/help'; a.target = "
      "'_blank';"
      "document.body.appendChild(a); a.click(); return null;");
  ASSERT_TRUE(spin_until(
      [] {
        std::lock_guard lock(recorded->mutex);
        return !recorded->launched.empty();
      },
      5));
  std::lock_guard lock(recorded->mutex);
  EXPECT_EQ(recorded->launched, std::vector<std::string>{"https://example.org/help"});
  EXPECT_STREQ(webkit_web_view_get_uri(app->main_web_view()), "quillhaven://localhost/index.html");
}

// A load the program itself starts shows its address at once; once the load is refused, the
// view reports its own page's address again, which is the sign to look at the page.
TEST_F(BridgeTest, ForeignContentCannotLoad) {
  WebKitWebView* view = app->main_web_view();
  const NavigationWatch watch;
  std::vector<std::string> reported;  // every address the view reported, in order
  const gulong handler = g_signal_connect(
      view, "notify::uri", G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer list) {
        static_cast<std::vector<std::string>*>(list)->emplace_back(
            webkit_web_view_get_uri(WEBKIT_WEB_VIEW(object)));
      }),
      &reported);
  webkit_web_view_load_html(view, "<title>foreign</title>", "https://foreign.example/");
  EXPECT_TRUE(spin_until([&] {
    return watch.asked_for("https://foreign.example/") && !reported.empty() &&
           reported.back() == "quillhaven://localhost/index.html";
  })) << "reported: "
      << ::testing::PrintToString(reported);
  g_signal_handler_disconnect(view, handler);
  EXPECT_STREQ(webkit_web_view_get_uri(view), "quillhaven://localhost/index.html");
  EXPECT_EQ(page("return document.title;"), R"("Bridge fixture")");
}

// A bridge on a view without the window's navigation rules, showing a foreign page: the
// bridge itself refuses every call of it.
TEST_F(BridgeTest, CallsFromAForeignOriginAreRefused) {
  WebKitUserContentManager* content_manager = webkit_user_content_manager_new();
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content_manager, nullptr));
  g_object_ref_sink(view);
  int handled = 0;
  const PermissionTable no_grants;
  const std::vector<std::unique_ptr<Plugin>> no_plugins;
  const CommandRouter router(no_grants, no_plugins, [&handled](Call& call) {
    ++handled;
    call.resolver.resolve("false");
    return true;
  });
  {
    Bridge bridge(content_manager, view, router, "main", AppHandle{});
    webkit_web_view_load_html(view, "<title>foreign</title>", "https://foreign.example/");
    ASSERT_TRUE(spin_until([&] { return !webkit_web_view_is_loading(view); }));
    const Settled answer = post(R"({"cmd":"is_unlocked"})", view);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text,
              R"("Calls from https://foreign.example/ are not allowed: only the program's own )"
              R"(page may call commands")");
  }
  EXPECT_EQ(handled, 0);
  g_object_unref(view);
  g_object_unref(content_manager);
}

}  // namespace
}  // namespace qh::shell

namespace qh::shell {
namespace {

// A new window that the link script does not catch (a named target) still goes to the opener,
// through the web view's new-window decision.
TEST_F(BridgeTest, NewWindowRequestsGoToTheOpener) {
  {
    std::lock_guard lock(recorded->mutex);
    recorded->launched.clear();  // the suite shares one record; start from an empty one
  }
  page(
      "const a = document.createElement('a'); a.href = 'https://example.org/named'; "
      "a.target = 'helpwindow'; document.body.appendChild(a); a.click(); return null;");
  const bool launched = spin_until(
      [] {
        std::lock_guard lock(recorded->mutex);
        return !recorded->launched.empty();
      },
      5);
  ASSERT_TRUE(launched);
  std::lock_guard lock(recorded->mutex);
  EXPECT_EQ(recorded->launched, std::vector<std::string>{"https://example.org/named"});
}

}  // namespace
}  // namespace qh::shell
