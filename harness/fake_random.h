#pragma once

// Random sources that tests put in the place of the system's: one whose stream is known, which
// can be made to fail, and one that hands out batches given by the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <span>
#include <vector>

#include "core/src/sys/random.h"

namespace qh::testing {

// A deterministic source: byte i of its stream is i mod 256, continued across draws (the stream
// the vault fixture generator uses). Draw number `fail_at` (counted from 0) and every later one
// fail, so CountingRandom(0) is a source that has stopped working.
class CountingRandom final : public sys::RandomSource {
 public:
  explicit CountingRandom(std::size_t fail_at = SIZE_MAX) : fail_at_(fail_at) {}

  bool fill(std::span<std::uint8_t> out) override {
    if (draws_++ >= fail_at_) return false;
    for (auto& byte : out) byte = static_cast<std::uint8_t>(position_++);
    sizes_.push_back(out.size());
    return true;
  }
  // Lets draws fail from now on.
  void fail_from_now() { fail_at_ = draws_; }
  void stop_failing() { fail_at_ = SIZE_MAX; }
  std::size_t draws() const { return draws_; }
  // The sizes of the draws served, in order.
  const std::vector<std::size_t>& sizes() const { return sizes_; }

 private:
  std::size_t fail_at_;
  std::size_t draws_ = 0;
  std::size_t position_ = 0;
  std::vector<std::size_t> sizes_;
};

// Hands out queued batches exactly as given (a batch must match the request size), then the
// system source; fails on request once `fail_after` fills have been served.
class ScriptedRandom final : public sys::RandomSource {
 public:
  void queue(std::vector<std::uint8_t> batch) { batches_.push_back(std::move(batch)); }
  void fail_after(std::size_t fills) { fail_after_ = fills; }
  std::size_t fills() const { return fills_; }

  bool fill(std::span<std::uint8_t> out) override {
    if (fills_ >= fail_after_) return false;
    ++fills_;
    if (!batches_.empty()) {
      std::vector<std::uint8_t> batch = std::move(batches_.front());
      batches_.pop_front();
      EXPECT_EQ(batch.size(), out.size()) << "a scripted batch of the wrong size";
      std::memcpy(out.data(), batch.data(), std::min(batch.size(), out.size()));
      return true;
    }
    return sys::system_random().fill(out);
  }

 private:
  std::deque<std::vector<std::uint8_t>> batches_;
  std::size_t fail_after_ = SIZE_MAX;
  std::size_t fills_ = 0;
};

}  // namespace qh::testing
