#pragma once

// Running the main loop and a page's scripts from a test of a real web view.
#include <webkit/webkit.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace qh::testing {

// Spins the main loop until `done` holds or `seconds` pass.
inline bool spin_until(const std::function<bool()>& done, double seconds = 20) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

struct ScriptOutcome {
  bool done = false;
  std::string json;  // of what the script returned, or "script error: …"
};

// Starts `body` as an async function in the page of `view`; `outcome` is filled when it has run.
inline void start_script(WebKitWebView* view, const std::string& body, GVariant* arguments,
                         ScriptOutcome& outcome) {
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, arguments, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<ScriptOutcome*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(view), result, &error);
        if (value == nullptr) {
          out->json = std::string("script error: ") + error->message;
          g_error_free(error);
        } else {
          char* json = jsc_value_to_json(value, 0);
          out->json = json != nullptr ? json : "undefined";
          g_free(json);
          g_object_unref(value);
        }
        out->done = true;
      },
      &outcome);
}

}  // namespace qh::testing
