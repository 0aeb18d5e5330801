#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/src/json/value.h"
#include "shell/src/ipc/app_handle.h"

namespace qh::shell {

// The page's arguments, parsed once where the call came in: any JSON value, normally an object.
struct JsonPayload {
  json::Value value;
};

// A payload of raw bytes instead of JSON.
struct RawPayload {
  std::vector<std::uint8_t> bytes;
};

using Payload = std::variant<JsonPayload, RawPayload>;

// A payload from the text of a call's body: empty text is an empty object, JSON text its value,
// and anything else raw bytes.
Payload payload_from_text(std::string_view text);

// The one-shot channel back to the page. It is answered at most once: the first answer wins and
// every later one is ignored. It may be answered from any thread; the sink it was made with
// carries the answer to wherever the page lives.
class Resolver {
 public:
  // `ok` true: `json` is the response body; false: `json` is the rejection value.
  using Sink = std::function<void(bool ok, std::string json)>;

  Resolver() = default;
  explicit Resolver(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

  // Answers with a response body (compact JSON text).
  void resolve(std::string body_json) const { answer(true, std::move(body_json)); }
  // Rejects with a rejection value (JSON text, normally a JSON string).
  void reject(std::string value_json) const { answer(false, std::move(value_json)); }
  // Rejects with a message text, sent as a JSON string.
  void reject_text(std::string_view message) const;

  bool answered() const { return !state_ || state_->answered.load(); }
  // How often it was answered, the ignored answers included: a command that answers twice has
  // a fault that the page never sees, so its tests count here.
  std::size_t answer_count() const { return state_ ? state_->answers.load() : 0; }

 private:
  struct State {
    explicit State(Sink s) : sink(std::move(s)) {}
    Sink sink;
    std::atomic<bool> answered{false};
    std::atomic<std::size_t> answers{0};
  };

  void answer(bool ok, std::string json) const {
    if (!state_) return;
    ++state_->answers;
    if (state_->answered.exchange(true)) return;
    state_->sink(ok, std::move(json));
  }

  std::shared_ptr<State> state_;
};

// Delivers one message (JSON text) to the page's message channel `id`, in the order sent; from
// any thread. Messages for a channel the page has closed are dropped there.
using ChannelSender = std::function<void(std::uint64_t id, std::string message_json)>;

// A command call as the shell delivers it to the invoke handler.
struct Call {
  std::string name;
  Payload payload;
  Resolver resolver;
  AppHandle app;
  // How this call's transport reaches the page's message channels; empty when it has none.
  ChannelSender channels = {};
};

// The application's invoke handler: true when it has taken the call (answered it, or handed it to
// a task that will); false when the name is none of its commands, the call left untouched so the
// shell can reject it with "Command {name} not found".
using InvokeHandler = std::function<bool(Call&)>;

// The shell's text for an unknown command.
std::string command_not_found_text(std::string_view name);

}  // namespace qh::shell
