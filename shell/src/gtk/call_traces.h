#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

typedef struct _JSCContext JSCContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace qh::shell {

// What the page's calls leave behind in this process once they are answered, cleared as soon as
// the page has made no call for half a second (after a lock, say):
//   - the texts of the calls and of their answers, script strings of the engine that stay until
//     it collects its garbage, which it may not do for a long while: the collection is asked
//     for, and free() wipes what it releases;
//   - the bytes of the last messages from the page's web process, in the buffer the engine
//     receives them into, which it keeps for the whole session, reuses and never clears, and in
//     the vector registers of the thread that reads them: harmless messages posted from a
//     script world of our own, as long as the calls were, overwrite both.
// Nothing the page still shows is touched. Main thread only.
//
// How the engine's connection to the page's web process receives a message a script posted: it
// reads each one into a buffer of its own, kept for the session and reused, and a longer message
// comes in shared memory, which is unmapped once read; so the buffer holds the start of every
// earlier message that no later one was as long as. In front of the text comes a framing of its
// own, after it some more, the text padded to whole 8 bytes.
struct ReceiveFraming {
  std::size_t buffer_least, buffer_most;  // bytes of the buffer
  std::size_t front_least, front_most;    // bytes in front of the text
  std::size_t back_least, back_most;      // bytes after it, with the padding
};

// The framing of the engine release `major`.`minor`, as measured; for a release not measured,
// the span of all that were.
ReceiveFraming receive_framing_for(unsigned major, unsigned minor);

class CallTraces {
 public:
  CallTraces(WebKitUserContentManager* content_manager, WebKitWebView* view);
  ~CallTraces();
  CallTraces(const CallTraces&) = delete;
  CallTraces& operator=(const CallTraces&) = delete;

  // The page posted a call of this text (UTF-8; nullptr: not a text), which is about to be read.
  void received(const char* text);
  // A call of the page has been answered; its texts live in `js`.
  void answered(JSCContext* js);

 private:
  static int on_quiet(void* self);
  void clear();

  WebKitUserContentManager* content_manager_;
  WebKitWebView* view_;  // outlives this: the window releases the bridge first
  const ReceiveFraming framing_;
  JSCContext* js_ = nullptr;
  std::size_t longest_ = 0;  // of the calls' texts since the buffer was last overwritten
  unsigned pending_ = 0;
};

// At least as many bytes as the engine's message takes for a text the page posted: the engine
// carries a text of Latin-1 letters with one byte a letter, any other in UTF-16, which is never
// longer than twice its UTF-8.
std::size_t carried_bytes(std::string_view utf8);

// The lengths of the harmless texts that overwrite whatever messages whose texts took at most
// `longest` bytes left in a receive buffer of `framing` and in the registers, in the order they
// are posted.
std::vector<std::size_t> filler_lengths(std::size_t longest, const ReceiveFraming& framing);

}  // namespace qh::shell
