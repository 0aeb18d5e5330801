#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "harness/child_process.h"
#include "harness/loopback_http.h"

namespace qh::testing {

// The built devhost, which lies beside the test executables in the build tree's bin/.
std::filesystem::path devhost_binary();

// One devhost process on `data_dir`, started in the constructor, which waits (with the
// deadline of every started helper) for its first line on standard output; killed in the
// destructor if still running.
class Devhost {
 public:
  explicit Devhost(const std::filesystem::path& data_dir,
                   std::optional<rlim_t> file_size_limit = std::nullopt);

  // The first line (without its line break); empty when it ended before writing one.
  const std::string& line() const { return line_; }
  // The port of the URL in the first line, or 0.
  std::uint16_t port() const;
  // The access token of the first line, or empty.
  std::string token() const;

  // The exit status after SIGTERM, or -1.
  int stop();
  // Waits (with a deadline) for the process to end by itself; its exit status, or -1.
  int wait_for_exit();

  // Anything the process wrote to standard output after its first line, up to its end.
  std::string rest_of_stdout();
  // Everything it wrote to standard error, up to its end.
  std::string all_of_stderr();

 private:
  ChildProcess process_;
  std::string line_;
};

// A command call with the token, as the page makes it.
HttpAnswer invoke(const Devhost& host, const std::string& name, const std::string& body,
                  const std::string& extra_headers = "");

}  // namespace qh::testing
