#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "harness/base64_text.h"
#include "harness/file_contents.h"
#include "harness/temp_folder.h"

// Test key pairs and signatures made by the minisign program itself, so that the verifier is
// checked against the real tool and not against a second writer of the format.
namespace qh::testing {

inline void run_or_throw(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
    throw std::runtime_error("failed: " + command);
  }
}

// A minisign key pair without a password, in `folder`.
class SigningKey {
 public:
  SigningKey(const std::filesystem::path& folder, std::string_view name)
      : public_file_(folder / (std::string(name) + ".pub")),
        secret_file_(folder / (std::string(name) + ".key")) {
    run_or_throw("minisign -G -W -p '" + public_file_.string() + "' -s '" + secret_file_.string() +
                 "'");
  }

  // The updater's `pubkey` form: the Base64 of the public-key file.
  std::string pubkey() const { return base64(read_file(public_file_)); }

  // The manifest's `signature` form of `file`'s signature: pre-hashed unless `legacy`.
  std::string sign(const std::filesystem::path& file, bool legacy = false,
                   std::string_view trusted_comment = "timestamp:1 file:quillhaven") const {
    const std::filesystem::path signature = file.string() + ".minisig";
    run_or_throw(std::string("minisign -S ") + (legacy ? "-l " : "") + "-s '" +
                 secret_file_.string() + "' -m '" + file.string() + "' -x '" + signature.string() +
                 "' -t '" + std::string(trusted_comment) + "'");
    return base64(read_file(signature));
  }

 private:
  std::filesystem::path public_file_;
  std::filesystem::path secret_file_;
};

}  // namespace qh::testing
