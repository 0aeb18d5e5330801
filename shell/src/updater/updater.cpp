#include "shell/src/updater/updater.h"

#include <utility>

#include "core/src/json/writer.h"
#include "net/src/http_client.h"
#include "net/src/status_text.h"
#include "shell/src/updater/replace_executable.h"

namespace qh::shell {
namespace {

std::string status_failure(int status) {
  return "the update server answered " + net::status_text(status);
}

// The manifest and the package carry nothing of the user's, and the package is installed only
// when its signature verifies, so their requests may follow a release host that hands them on
// to a storage host on another https origin.
net::Request get(const std::string& url, std::string accept) {
  net::Request request;
  request.url = url;
  request.headers.push_back({"Accept", std::move(accept)});
  request.redirect_scope = net::RedirectScope::AnyHttpsOrigin;
  return request;
}

// Every request of the updater: https only, also on redirects, trusting the configured
// authority when there is one.
net::ClientOptions https_only(const UpdaterConfig& config, std::chrono::milliseconds head_limit,
                              std::chrono::milliseconds body_limit, std::uint64_t max_body_bytes) {
  net::ClientOptions options;
  options.https_only = true;
  options.ca_file = config.ca_file;
  options.head_limit = head_limit;
  options.body_limit = body_limit;
  options.max_body_bytes = max_body_bytes;
  return options;
}

std::string too_large(std::uint64_t limit) {
  return "the update is larger than " + std::to_string(limit) + " bytes";
}

std::string stalled(std::chrono::milliseconds limit) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
  return "the download stalled: no data for " + std::to_string(seconds) + " seconds";
}

// Collects the package while it arrives, hashing it for the signature on the way, and stops a
// body that outgrows what was announced or allowed.
class PackageSink final : public net::BodySink {
 public:
  PackageSink(MinisignVerifier& verifier, const DownloadListener& listener, std::uint64_t limit)
      : verifier_(verifier), listener_(listener), limit_(limit) {}

  bool on_head(int, std::optional<std::uint64_t> content_length) override {
    announced_ = content_length;
    if (announced_ && *announced_ > limit_) {
      refusal_ = too_large(limit_);
      return false;
    }
    if (announced_) package_.reserve(*announced_);
    listener_(DownloadEvent{DownloadEvent::Kind::Started, announced_});
    return true;
  }

  bool on_chunk(std::span<const std::uint8_t> chunk) override {
    const std::uint64_t received = package_.size() + chunk.size();
    if (announced_ && received > *announced_) {
      refusal_ = "the update server sent more than the " + std::to_string(*announced_) +
                 " bytes it announced";
      return false;
    }
    if (received > limit_) {
      refusal_ = too_large(limit_);
      return false;
    }
    package_.insert(package_.end(), chunk.begin(), chunk.end());
    verifier_.update(chunk);
    listener_(DownloadEvent{DownloadEvent::Kind::Progress, chunk.size()});
    return true;
  }

  const std::optional<std::string>& refusal() const { return refusal_; }
  const std::optional<std::uint64_t>& announced() const { return announced_; }
  std::vector<std::uint8_t>& package() { return package_; }

 private:
  MinisignVerifier& verifier_;
  const DownloadListener& listener_;
  std::uint64_t limit_;
  std::optional<std::uint64_t> announced_;
  std::optional<std::string> refusal_;
  std::vector<std::uint8_t> package_;
};

void write_optional_text(std::string& out, const std::string& text) {
  if (text.empty()) {
    json::write_null(out);
  } else {
    json::write_string(out, text);
  }
}

}  // namespace

std::string download_event_json(const DownloadEvent& event) {
  std::string out;
  switch (event.kind) {
    case DownloadEvent::Kind::Started:
      out = "{\"event\":\"Started\",\"data\":{\"contentLength\":";
      break;
    case DownloadEvent::Kind::Progress:
      out = "{\"event\":\"Progress\",\"data\":{\"chunkLength\":";
      break;
    case DownloadEvent::Kind::Finished:
      return "{\"event\":\"Finished\"}";
  }
  if (event.length) {
    json::write_u64(out, *event.length);
  } else {
    json::write_null(out);
  }
  out += "}}";
  return out;
}

Updater::Updater(UpdaterConfig config) : config_(std::move(config)) {
  // The running version is a constant of the build; one that does not parse is a build fault
  // that would make every offer look newer.
  running_ = parse_semver(config_.running_version).value_or(SemVer{~0ull, 0, 0, {}, {}});
}

std::expected<std::optional<Release>, std::string> Updater::ask(const std::string& endpoint) const {
  const net::Request request = get(endpoint, "application/json");
  auto response = net::send(request, https_only(config_, config_.check_limit, config_.check_limit,
                                                config_.max_manifest_bytes));
  if (!response && response.error().kind == net::Failure::Kind::TooLarge) {
    return std::unexpected("the update manifest is larger than " +
                           std::to_string(config_.max_manifest_bytes) + " bytes");
  }
  if (!response) return std::unexpected(response.error().text);
  if (response->status == 204) return std::nullopt;
  if (!response->success()) return std::unexpected(status_failure(response->status));
  auto release = parse_manifest(response->body);
  if (!release) return std::unexpected(release.error());
  return std::move(*release);
}

std::expected<std::string, std::string> Updater::check() {
  std::string last_failure = "no update endpoint is configured";
  for (const std::string& endpoint : config_.endpoints) {
    auto answer = ask(endpoint);
    if (!answer) {
      last_failure = std::move(answer.error());
      continue;
    }
    if (!*answer || compare((*answer)->semver, running_) != std::strong_ordering::greater) {
      return std::string("null");
    }
    const Release& release = **answer;
    std::string record = "{\"rid\":";
    std::lock_guard lock(mutex_);
    const std::uint32_t rid = next_rid_++;
    json::write_u64(record, rid);
    record += ",\"currentVersion\":";
    json::write_string(record, config_.running_version);
    record += ",\"version\":";
    json::write_string(record, release.version);
    record += ",\"date\":";
    write_optional_text(record, release.pub_date);
    record += ",\"notes\":";
    write_optional_text(record, release.notes);
    record += '}';
    pending_.emplace(rid, Pending{release, std::nullopt});
    return record;
  }
  return std::unexpected(last_failure);
}

std::expected<Release, std::string> Updater::pending_release(std::uint32_t rid) {
  std::lock_guard lock(mutex_);
  const auto found = pending_.find(rid);
  if (found == pending_.end()) {
    return std::unexpected("no update has the resource id " + std::to_string(rid));
  }
  return found->second.release;
}

std::expected<std::vector<std::uint8_t>, std::string> Updater::fetch_verified(
    const Release& release, const DownloadListener& listener) const {
  auto signature = parse_minisign_signature(release.signature);
  if (!signature)
    return std::unexpected("the update's signature is unusable: " + signature.error());
  auto verifier = MinisignVerifier::start(config_.key, std::move(*signature));
  if (!verifier) return std::unexpected(verifier.error());

  const net::Request request = get(release.url, "application/octet-stream");
  PackageSink sink(*verifier, listener, config_.max_package_bytes);
  net::ClientOptions options = https_only(config_, config_.download_head_limit,
                                          config_.download_body_limit, config_.max_package_bytes);
  options.stall_limit = config_.download_stall_limit;
  const auto status = net::send_streaming(request, sink, options);
  if (sink.refusal()) return std::unexpected(*sink.refusal());
  if (!status && status.error().kind == net::Failure::Kind::Stalled) {
    return std::unexpected(stalled(config_.download_stall_limit));
  }
  if (!status && status.error().kind == net::Failure::Kind::TooLarge) {
    return std::unexpected(too_large(config_.max_package_bytes));
  }
  if (!status) return std::unexpected(status.error().text);
  if (*status < 200 || *status > 299) return std::unexpected(status_failure(*status));
  if (sink.announced() && sink.package().size() != *sink.announced()) {
    return std::unexpected("the download ended after " + std::to_string(sink.package().size()) +
                           " of " + std::to_string(*sink.announced()) + " bytes");
  }
  if (auto verified = verifier->finish(sink.package()); !verified) {
    return std::unexpected(verified.error());
  }
  listener(DownloadEvent{DownloadEvent::Kind::Finished, std::nullopt});
  return std::move(sink.package());
}

std::expected<void, std::string> Updater::download(std::uint32_t rid,
                                                   const DownloadListener& listener) {
  auto release = pending_release(rid);
  if (!release) return std::unexpected(release.error());
  auto package = fetch_verified(*release, listener);
  if (!package) return std::unexpected(package.error());
  std::lock_guard lock(mutex_);
  pending_.at(rid).package = std::move(*package);
  return {};
}

std::expected<void, std::string> Updater::install(std::uint32_t rid) {
  std::vector<std::uint8_t> package;
  {
    std::lock_guard lock(mutex_);
    const auto found = pending_.find(rid);
    if (found == pending_.end()) {
      return std::unexpected("no update has the resource id " + std::to_string(rid));
    }
    if (!found->second.package) {
      return std::unexpected(std::string("the update has not been downloaded yet"));
    }
    package = std::move(*found->second.package);
    found->second.package.reset();
  }
  if (config_.target.empty()) {
    return std::unexpected(std::string("Cannot install the update: no program file to replace"));
  }
  auto replaced = replace_executable(config_.target, package);
  if (!replaced) {
    // The verified package stays for another try.
    std::lock_guard lock(mutex_);
    pending_.at(rid).package = std::move(package);
  }
  return replaced;
}

std::expected<void, std::string> Updater::download_and_install(std::uint32_t rid,
                                                               const DownloadListener& listener) {
  if (auto downloaded = download(rid, listener); !downloaded) return downloaded;
  return install(rid);
}

}  // namespace qh::shell
