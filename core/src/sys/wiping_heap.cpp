// The program's operator new and delete: every block is overwritten before it goes back to
// malloc. Secrets pass through strings that grow, vectors that reallocate, parsed JSON values
// and containers of every kind; wiping at the one place where all of them release memory
// covers each copy, including those no caller knows about. Linked into every executable of
// ours (as an object, so that it always replaces the library's operators).
//
// free() and realloc() wipe too: the C libraries (GLib's strings of the web engine's values, the
// engine's own allocations once they go through malloc, those of every thread's arena) release
// their blocks there, and no caller of ours sees most of them. Under a sanitizer, whose malloc
// is its own, only the operators wipe.

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/src/sys/wipe.h"

#if defined(__has_feature)
#define QH_CLANG_ASAN __has_feature(address_sanitizer)
#else
#define QH_CLANG_ASAN 0
#endif

namespace {

void* allocate(std::size_t size) {
  if (size == 0) size = 1;
  for (;;) {
    if (void* block = std::malloc(size)) return block;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
  const auto align = static_cast<std::size_t>(alignment);
  if (size == 0) size = 1;
  for (;;) {
    void* block = nullptr;
    if (::posix_memalign(&block, align < sizeof(void*) ? sizeof(void*) : align, size) == 0) {
      return block;
    }
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

template <class Allocate, class... Args>
void* allocate_or_null(Allocate allocate_block, Args... args) noexcept {
  try {
    return allocate_block(args...);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Whether glibc's malloc gave `block` a mapping of its own (a large block: the flag bit 0x2 of
// the size word in front of it). free() unmaps such a block whole, so its pages leave the
// process and the kernel clears them before they serve anything again: wiping it first would
// only cost time, megabytes of it for the sealed copies of a large vault.
// Under a sanitizer malloc is the sanitizer's, with a header of its own that may not be read.
bool is_own_mapping(const void* block) noexcept {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !QH_CLANG_ASAN
  constexpr std::size_t kMappedBit = 0x2;
  return (static_cast<const std::size_t*>(block)[-1] & kMappedBit) != 0;
#else
  (void)block;
  return false;
#endif
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !QH_CLANG_ASAN
#define QH_WIPING_FREE 1
#else
#define QH_WIPING_FREE 0
#endif

#if QH_WIPING_FREE
}  // namespace
extern "C" {
// glibc's own entry points, which the replacements below hand the wiped blocks to.
void* __libc_malloc(std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}
namespace {

// Hands the block back to malloc unwiped: for callers that wiped what it held.
void free_unwiped(void* block) noexcept {
  __libc_free(block);
}
#else
void free_unwiped(void* block) noexcept {
  std::free(block);
}
#endif

// Without the size it was asked for, the whole usable block, which is all malloc may hand out
// again.
void release(void* block) noexcept {
  if (block == nullptr) return;
  if (!is_own_mapping(block)) qh::sys::wipe(block, ::malloc_usable_size(block));
  free_unwiped(block);
}

// With the size asked for (the sized forms, which the standard containers call): that is every
// byte the block's owner could have written, and it saves asking malloc for the block's size on
// every release. The slack malloc adds beyond it only ever held what an earlier owner left, and
// that owner's release wiped it.
void release(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  if (!is_own_mapping(block)) qh::sys::wipe(block, size);
  free_unwiped(block);
}

}  // namespace

#if QH_WIPING_FREE
extern "C" void free(void* block) noexcept {
  release(block);
}

// A block that must grow moves to a new one and the old one is wiped; one that shrinks stays
// where it is, whole, as glibc would otherwise free its tail unwiped. Blocks with a mapping of
// their own are moved by the kernel, page by page, with nothing left behind.
extern "C" void* realloc(void* block, std::size_t size) noexcept {
  if (block == nullptr) return __libc_malloc(size);
  if (size == 0) {
    release(block);
    return nullptr;
  }
  if (is_own_mapping(block)) return __libc_realloc(block, size);
  const std::size_t usable = ::malloc_usable_size(block);
  if (size <= usable) return block;
  void* moved = __libc_malloc(size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, usable);
  release(block);
  return moved;
}
#endif

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate_or_null(allocate, size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate_or_null(allocate, size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate_aligned(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate_or_null(allocate_aligned, size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate_or_null(allocate_aligned, size, alignment);
}

void operator delete(void* block) noexcept {
  release(block);
}
void operator delete[](void* block) noexcept {
  release(block);
}
void operator delete(void* block, std::size_t size) noexcept {
  release(block, size);
}
void operator delete[](void* block, std::size_t size) noexcept {
  release(block, size);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  release(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
  release(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  release(block);
}
void operator delete(void* block, std::size_t size, std::align_val_t) noexcept {
  release(block, size);
}
void operator delete[](void* block, std::size_t size, std::align_val_t) noexcept {
  release(block, size);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  release(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  release(block);
}
