#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/src/ipc/call.h"

namespace qh::shell::testing {

// Every answer a call received, in order; a correct call gets exactly one.
struct Answers {
  struct Answer {
    bool ok;
    std::string json;
  };
  std::vector<Answer> list;
};

// A call whose answers land in `answers`. The resolver itself ignores a second answer, so the
// test also counts how often the sink was reached through separate resolvers if any.
inline Call recording_call(std::string name, std::string payload_json,
                           std::shared_ptr<Answers> answers) {
  return Call{std::move(name), JsonPayload{std::move(payload_json)},
              Resolver([answers](bool ok, std::string json) {
                answers->list.push_back({ok, std::move(json)});
              }),
              AppHandle{}};
}

}  // namespace qh::shell::testing
