#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/src/json/value_writer.h"
#include "shell/src/ipc/call.h"

namespace qh::testing {

// The answers a call received, in order, and how many it was given: the resolver passes on only
// the first, so `given` (read from the call's resolver once the call is done) is what shows a
// second answer.
struct Answers {
  struct Answer {
    bool ok;
    std::string json;
  };
  std::vector<Answer> list;
  std::size_t given = 0;
};

// A call whose answers land in `answers`.
inline shell::Call recording_call(std::string name, std::string_view payload_json,
                                  std::shared_ptr<Answers> answers) {
  return shell::Call{std::move(name), shell::payload_from_text(payload_json),
                     shell::Resolver([answers](bool ok, std::string json) {
                       answers->list.push_back({ok, std::move(json)});
                     }),
                     shell::AppHandle{}};
}

// The JSON payload of a call as compact text, for an echo to answer with.
inline std::string payload_text(const shell::Call& call) {
  std::string text;
  json::write_value(text, std::get<shell::JsonPayload>(call.payload).value);
  return text;
}

}  // namespace qh::testing
