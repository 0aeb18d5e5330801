#include "shell/src/gtk/call_traces.h"

#include <webkit/webkit.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

// The engine's own garbage collection of a script context; exported by its library, though not
// declared in its headers. Weak, so that an engine without it still runs the program.
[[gnu::weak]] void jscContextGarbageCollect(JSCContext* context, bool sanitize_stack);

namespace qh::shell {
namespace {

constexpr guint kQuietMilliseconds = 500;

// How far around the measured framings a message may still be framed: a release that frames a
// message a little differently.
constexpr std::size_t kSlack = 16;
// A short text last: the reading thread copies each posted message through vector registers,
// which keep what they held last; after a longer one, a message of a short call's size leaves
// its own bytes in every register a copy of any size uses.
constexpr std::size_t kShortLetters = 100;

// A script world of its own, whose globals and message handlers the page's scripts do not see.
constexpr const char* kFillerWorld = "quillhaven-call-traces";
constexpr const char* kFillerHandler = "fill";

void drop_answer(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value != nullptr) g_object_unref(value);
  g_clear_error(&error);
}

// Has the page's web process post the harmless texts, which nobody handles.
void post_fillers(WebKitWebView* view, const std::vector<std::size_t>& lengths) {
  std::string list;
  for (const std::size_t letters : lengths) list += std::to_string(letters) + ",";
  const std::string script = "for (const letters of [" + list +
                             "]) window.webkit.messageHandlers." + kFillerHandler +
                             ".postMessage('-'.repeat(letters));";
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, kFillerWorld, nullptr, nullptr,
                                      drop_answer, nullptr);
}

}  // namespace

std::size_t carried_bytes(std::string_view utf8) {
  const bool ascii = std::all_of(utf8.begin(), utf8.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? utf8.size() : 2 * utf8.size();
}

ReceiveFraming receive_framing_for(unsigned major, unsigned minor) {
  // Seen in core dumps of each release; a text of exactly buffer - front - 8 letters fills the
  // buffer to the byte. 2.50 frames the page's calls and the posts from another world 305 and
  // 321 bytes; 2.54 frames the posts from another world 377 bytes, and the calls are taken to
  // be as far from them as in 2.50, either way.
  constexpr ReceiveFraming k2_50{4096, 4096, 305, 321, 8, 8 + 7};
  constexpr ReceiveFraming k2_54{4104, 4104, 377 - 16, 377 + 16, 8, 8 + 7};
  if (major == 2 && minor == 50) return k2_50;
  if (major == 2 && minor == 54) return k2_54;
  // A release not measured: any framing the measured ones have.
  return {k2_50.buffer_least, k2_54.buffer_most, k2_50.front_least,
          k2_54.front_most,   k2_50.back_least,  k2_50.back_most};
}

std::vector<std::size_t> filler_lengths(std::size_t longest, const ReceiveFraming& framing) {
  const std::size_t front_spread = framing.front_most - framing.front_least;
  const std::size_t back_spread = framing.back_most - framing.back_least;
  // The longest text whose message, however framed, still comes in the buffer.
  const std::size_t fits_surely =
      framing.buffer_least - framing.front_most - framing.back_most - kSlack;
  std::vector<std::size_t> lengths;
  if (longest <= fits_surely - front_spread - back_spread - kSlack) {
    // One longer message, in whatever framing, covers all the calls' messages did.
    lengths.push_back(longest + front_spread + back_spread + kSlack);
  } else {
    // A call may have reached the buffer's end, which only a message of exactly its size
    // overwrites: every length from the one that fills it in the shortest framing down to the
    // one that fills it in the longest. The first few come in shared memory.
    for (std::size_t letters =
             framing.buffer_most - framing.front_least - framing.back_least + kSlack;
         letters >= fits_surely; --letters)
      lengths.push_back(letters);
  }
  lengths.push_back(kShortLetters);
  return lengths;
}

CallTraces::CallTraces(WebKitUserContentManager* content_manager, WebKitWebView* view)
    : content_manager_(content_manager),
      view_(view),
      framing_(receive_framing_for(webkit_get_major_version(), webkit_get_minor_version())) {
  webkit_user_content_manager_register_script_message_handler(content_manager_, kFillerHandler,
                                                              kFillerWorld);
}

CallTraces::~CallTraces() {
  webkit_user_content_manager_unregister_script_message_handler(content_manager_, kFillerHandler,
                                                                kFillerWorld);
  if (pending_ != 0) g_source_remove(pending_);
  if (js_ != nullptr) g_object_unref(js_);
}

void CallTraces::received(const char* text) {
  const std::size_t bytes = text == nullptr ? std::numeric_limits<std::size_t>::max()
                                            : carried_bytes(std::string_view(text));
  longest_ = std::max(longest_, bytes);
}

void CallTraces::answered(JSCContext* js) {
  if (js != js_) {
    g_object_ref(js);
    if (js_ != nullptr) g_object_unref(js_);
    js_ = js;
  }
  if (pending_ != 0) g_source_remove(pending_);
  pending_ =
      g_timeout_add_full(G_PRIORITY_LOW, kQuietMilliseconds, &CallTraces::on_quiet, this, nullptr);
}

int CallTraces::on_quiet(void* self_ptr) {
  auto* self = static_cast<CallTraces*>(self_ptr);
  self->pending_ = 0;
  self->clear();
  return G_SOURCE_REMOVE;
}

void CallTraces::clear() {
  if (jscContextGarbageCollect != nullptr) jscContextGarbageCollect(js_, true);
  post_fillers(view_, filler_lengths(longest_, framing_));
  longest_ = 0;
}

}  // namespace qh::shell
