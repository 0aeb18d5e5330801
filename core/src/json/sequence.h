#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace qh::json {

// An owned run of exactly the elements it was given: 16 bytes where it is held and no spare
// capacity behind it, since a parsed tree is read, not grown. `T` may be incomplete where the
// sequence is declared.
template <class T>
class Sequence {
 public:
  Sequence() = default;
  explicit Sequence(std::vector<T>&& elements)
      : elements_(elements.empty() ? nullptr : new T[elements.size()]), size_(elements.size()) {
    std::move(elements.begin(), elements.end(), elements_.get());
  }
  Sequence(const Sequence& other)
      : elements_(other.empty() ? nullptr : new T[other.size_]), size_(other.size_) {
    std::copy(other.begin(), other.end(), elements_.get());
  }
  Sequence(Sequence&& other) noexcept
      : elements_(std::move(other.elements_)), size_(std::exchange(other.size_, 0)) {}
  Sequence& operator=(Sequence other) noexcept {
    std::swap(elements_, other.elements_);
    std::swap(size_, other.size_);
    return *this;
  }

  const T* begin() const { return elements_.get(); }
  const T* end() const { return elements_.get() + size_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](std::size_t i) const { return elements_[i]; }
  const T& front() const { return elements_[0]; }
  const T& back() const { return elements_[size_ - 1]; }

  friend bool operator==(const Sequence& a, const Sequence& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  std::unique_ptr<T[]> elements_;
  std::size_t size_ = 0;
};

}  // namespace qh::json
