// The C library's free and realloc, as every library of the process calls them: what a block
// held is gone from its memory once it is given back. Reads freed memory on purpose, which only
// the wiping heap makes meaningful; under a sanitizer, whose malloc is its own, it does not wipe.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QH_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QH_UNDER_ASAN 1
#endif

namespace {

constexpr unsigned char kSecret = 0xA5;

// How many bytes of `block` from `from` to `to` still hold the secret's byte.
std::size_t secret_bytes_left(const unsigned char* block, std::size_t from, std::size_t to) {
  std::size_t left = 0;
  for (std::size_t i = from; i < to; ++i)
    left += static_cast<volatile const unsigned char*>(block)[i] == kSecret;
  return left;
}

// The allocator keeps its own links in a freed block's first bytes; the rest is the owner's.
constexpr std::size_t kAllocatorsWords = 32;

class WipingHeap : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef QH_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's malloc does not wipe";
#endif
  }
};

TEST_F(WipingHeap, AFreedBlockHoldsNothingOfWhatItHeld) {
  // A small one for the thread's cache, a middle one, and one for the shared bins.
  for (const std::size_t size : {48u, 1000u, 100'000u}) {
    auto* block = static_cast<unsigned char*>(std::malloc(size));
    ASSERT_NE(block, nullptr);
    // Keeps the block from merging into the heap's top, which may be handed back to the system.
    void* after = std::malloc(64);
    std::memset(block, kSecret, size);
    std::free(block);
    EXPECT_EQ(secret_bytes_left(block, kAllocatorsWords, size), 0u) << size;
    std::free(after);
  }
}

TEST_F(WipingHeap, ABlockThatMovesToGrowLeavesNothingBehind) {
  const std::size_t size = 4000;
  auto* block = static_cast<unsigned char*>(std::malloc(size));
  ASSERT_NE(block, nullptr);
  void* after = std::malloc(64);  // so that the block cannot grow in place
  std::memset(block, kSecret, size);
  auto* grown = static_cast<unsigned char*>(std::realloc(block, 4 * size));
  ASSERT_NE(grown, nullptr);
  ASSERT_NE(grown, block);
  EXPECT_EQ(secret_bytes_left(grown, 0, size), size) << "the contents moved with it";
  EXPECT_EQ(secret_bytes_left(block, kAllocatorsWords, size), 0u);
  std::free(grown);
  std::free(after);
}

TEST_F(WipingHeap, ABlockThatShrinksKeepsItsTailForItsOwnerToWipe) {
  const std::size_t size = 4000;
  auto* block = static_cast<unsigned char*>(std::malloc(size));
  ASSERT_NE(block, nullptr);
  std::memset(block, kSecret, size);
  // glibc would split the tail off and free it unwiped; the block stays whole instead.
  auto* shrunk = static_cast<unsigned char*>(std::realloc(block, 100));
  ASSERT_EQ(shrunk, block);
  EXPECT_GE(malloc_usable_size(shrunk), size);
  std::free(shrunk);
  EXPECT_EQ(secret_bytes_left(block, kAllocatorsWords, size), 0u);
}

}  // namespace
