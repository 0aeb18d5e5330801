#pragma once

#include <optional>
#include <string>

namespace qh::shell {

// The renderer string of this machine's hardware GL, as GL_RENDERER names it ("AMD Radeon …",
// "Mesa Intel(R) UHD Graphics …", or "llvmpipe (LLVM 15.0.6, 256 bits)" where the device has no
// working driver); std::nullopt when there is no GPU device, or GL cannot be brought up on it.
// Without a GPU device node only a software GL can run, so no GL driver is then even loaded.
std::optional<std::string> query_gl_renderer();

}  // namespace qh::shell
