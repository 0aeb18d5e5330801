#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/src/ipc/call.h"

namespace qh::shell::testing {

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
inline Call recording_call(std::string name, std::string payload_json,
                           std::shared_ptr<Answers> answers) {
  return Call{std::move(name), JsonPayload{std::move(payload_json)},
              Resolver([answers](bool ok, std::string json) {
                answers->list.push_back({ok, std::move(json)});
              }),
              AppHandle{}};
}

}  // namespace qh::shell::testing
