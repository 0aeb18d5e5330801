#include "net/src/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "core/src/sys/wipe.h"
#include "core/src/text/ascii_case.h"
#include "net/src/form.h"
#include "net/src/origin.h"

namespace qh::net {
namespace {

using Clock = std::chrono::steady_clock;

Failure failure(Failure::Kind kind, std::string_view text) {
  return Failure{kind, std::string(text)};
}

Failure with_url(Failure::Kind kind, std::string_view what, std::string_view url) {
  std::string text(what);
  text += " for url (";
  text += url;
  text += ')';
  return Failure{kind, std::move(text)};
}

// A header name is a non-empty token: letters, digits and !#$%&'*+-.^_`|~.
bool valid_header_name(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= '0' && byte <= '9') return true;
    if ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z') return true;
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
  });
}

// `prefix` in lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (text::ascii_lower(text[i]) != prefix[i]) return false;
  }
  return true;
}

// A header line's value without the blanks around it and the line end.
std::string header_value(std::string_view rest) {
  const auto first = rest.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = rest.find_last_not_of(" \t\r\n");
  return std::string(rest.substr(first, last - first + 1));
}

// The URL must parse, and its scheme must be one this client speaks in its mode.
bool acceptable_url(const std::string& url, bool https_only) {
  CURLU* parsed = curl_url();
  if (!parsed) return false;
  bool ok = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
  if (ok) {
    char* scheme = nullptr;
    ok = curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK;
    if (ok) {
      const std::string_view s(scheme);
      ok = s == "https" || (!https_only && s == "http");
    }
    curl_free(scheme);
  }
  curl_url_cleanup(parsed);
  return ok;
}

std::expected<void, Failure> global_init() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (result != CURLE_OK)
    return std::unexpected(failure(Failure::Kind::Client, curl_easy_strerror(result)));
  return {};
}

// A header list may hold the bearer token: its strings are overwritten before they are freed.
void free_wiped(curl_slist* list) {
  for (curl_slist* entry = list; entry; entry = entry->next) {
    sys::wipe(std::span<char>(entry->data, std::strlen(entry->data)));
  }
  curl_slist_free_all(list);
}

// The headers that tell a server who is asking.
bool identifies_the_user(std::string_view line) {
  return starts_with_ignoring_case(line, "authorization:") ||
         starts_with_ignoring_case(line, "cookie:");
}

// Owns the libcurl objects of one request.
class Handles {
 public:
  Handles() : easy_(curl_easy_init()), multi_(curl_multi_init()) {}
  ~Handles() {
    if (multi_ && easy_ && added_) curl_multi_remove_handle(multi_, easy_);
    if (easy_) curl_easy_cleanup(easy_);
    if (multi_) curl_multi_cleanup(multi_);
    free_wiped(headers_);
  }
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;

  bool ok() const { return easy_ && multi_; }
  CURL* easy() const { return easy_; }
  CURLM* multi() const { return multi_; }
  curl_slist* headers() const { return headers_; }

  bool add_header(const std::string& line) {
    curl_slist* grown = curl_slist_append(headers_, line.c_str());
    if (!grown) return false;
    headers_ = grown;
    return true;
  }
  bool attach() {
    added_ = curl_multi_add_handle(multi_, easy_) == CURLM_OK;
    return added_;
  }
  // The same request again, at another URL: the body and the headers stay as configured, but
  // for those that identify the user when `anonymous`.
  bool restart_at(const std::string& url, bool anonymous) {
    if (added_ && curl_multi_remove_handle(multi_, easy_) != CURLM_OK) return false;
    added_ = false;
    if (anonymous && !drop_identifying_headers()) return false;
    if (curl_easy_setopt(easy_, CURLOPT_URL, url.c_str()) != CURLE_OK) return false;
    return attach();
  }

 private:
  bool drop_identifying_headers() {
    curl_slist* kept = nullptr;
    for (curl_slist* entry = headers_; entry; entry = entry->next) {
      if (identifies_the_user(entry->data)) continue;
      curl_slist* grown = curl_slist_append(kept, entry->data);
      if (!grown) {
        free_wiped(kept);
        return false;
      }
      kept = grown;
    }
    // The handle lets go of the old list before it is freed.
    if (curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, kept) != CURLE_OK) {
      free_wiped(kept);
      return false;
    }
    free_wiped(headers_);
    headers_ = kept;
    return true;
  }

  CURL* easy_;
  CURLM* multi_;
  curl_slist* headers_ = nullptr;
  bool added_ = false;
};

// What the callbacks learn and decide while the transfer runs.
struct Transfer {
  const ClientOptions* options = nullptr;
  CURL* easy = nullptr;
  BodySink* sink = nullptr;     // streaming, or
  std::string* body = nullptr;  // into memory

  bool carries_body = false;  // POST or PUT
  Clock::time_point head_deadline;
  Clock::time_point body_deadline;
  Clock::time_point last_byte;  // of the body, or the end of the head
  std::string url;              // of the hop under way
  bool head_done = false;
  bool location_seen = false;
  std::string location;  // the value of the head's first Location header
  int status = 0;
  std::uint64_t received = 0;
  // Of the redirect head that ended the last hop: its status, and the absolute URL its location
  // names (empty when that does not parse).
  int redirect_status = 0;
  std::string redirect_target;

  enum class Stop : std::uint8_t { None, FailureStatus, TooLarge, Aborted, Redirected };
  Stop stop = Stop::None;

  // Before the request is sent again, at the redirect's target.
  void begin_hop() {
    url = std::move(redirect_target);
    location_seen = false;
    location.clear();
    redirect_status = 0;
    redirect_target.clear();
    stop = Stop::None;
  }
};

int response_code(CURL* easy) {
  long code = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
  return static_cast<int>(code);
}

// A head that points the request elsewhere instead of answering it.
bool redirect_head(int status, bool location_seen) {
  return status >= 300 && status <= 399 && status != 304 && location_seen;
}

// These are followed with the same method but without the body: an upload would "succeed" with
// nothing uploaded. 307 and 308 send the body again.
bool drops_the_body(int status) {
  return status == 301 || status == 302 || status == 303;
}

// The redirect that ended a hop is followed by default only within the origin the request was
// made to: a form carries a refresh token or a code verifier and an upload the vault, and an
// answer from a peer the program never named must not pass for the service's. libcurl's own
// following would send a body on to any host and drop only the bearer header. The wider scope
// still never leaves https, where the peer's certificate names it.
bool within_scope(const std::string& target, const Request& request) {
  switch (request.redirect_scope) {
    case RedirectScope::SameOrigin:
      return same_origin(target, request.url);
    case RedirectScope::AnyHttpsOrigin:
      return acceptable_url(target, /*https_only=*/true);
  }
  return false;
}

bool redirect_to_follow(const Transfer& t, const Request& request, long followed) {
  if (followed >= kMaxRedirects || t.redirect_target.empty()) return false;
  if (!within_scope(t.redirect_target, request)) return false;
  return !(t.carries_body && drops_the_body(t.redirect_status));
}

// Ends the hop at a redirect's head, before its body, noting where it points.
void note_redirect(Transfer& t, int status) {
  t.redirect_status = status;
  t.redirect_target = resolve_location(t.url, t.location).value_or("");
  t.stop = Transfer::Stop::Redirected;
}

// Called once the final reply's head is complete: decides whether its body is read at all.
bool accept_head(Transfer& t) {
  t.head_done = true;
  t.last_byte = Clock::now();
  t.body_deadline = t.last_byte + t.options->body_limit;
  t.status = response_code(t.easy);
  if (t.status < 200 || t.status > 299) {
    t.stop = Transfer::Stop::FailureStatus;
    return false;
  }
  curl_off_t length = -1;
  curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (length >= 0 && static_cast<std::uint64_t>(length) > t.options->max_body_bytes) {
    t.stop = Transfer::Stop::TooLarge;
    return false;
  }
  if (t.sink) {
    std::optional<std::uint64_t> announced;
    if (length >= 0) announced = static_cast<std::uint64_t>(length);
    if (!t.sink->on_head(t.status, announced)) {
      t.stop = Transfer::Stop::Aborted;
      return false;
    }
  }
  return true;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    t.location_seen = false;
    t.location.clear();
  } else if (starts_with_ignoring_case(line, "location:")) {
    if (!t.location_seen) t.location = header_value(line.substr(std::strlen("location:")));
    t.location_seen = true;
  } else if ((line == "\r\n" || line == "\n") && !t.head_done) {
    const int status = response_code(t.easy);
    // An interim head (100 Continue and the like): the reply's own head follows.
    if (status < 200) return length;
    if (redirect_head(status, t.location_seen)) {
      note_redirect(t, status);
      return 0;
    }
    if (!accept_head(t)) return 0;
  }
  return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  // A body comes after a complete head; should one not, the reply is judged before it is taken.
  if (!t.head_done && !accept_head(t)) return 0;
  t.last_byte = Clock::now();
  t.received += length;
  if (t.received > t.options->max_body_bytes) {
    t.stop = Transfer::Stop::TooLarge;
    return 0;
  }
  if (t.sink) {
    if (!t.sink->on_chunk(std::span(reinterpret_cast<const std::uint8_t*>(data), length))) {
      t.stop = Transfer::Stop::Aborted;
      return 0;
    }
  } else {
    t.body->append(data, length);
  }
  return length;
}

bool configure(Handles& h, const Request& request, const ClientOptions& options, Transfer& t) {
  CURL* easy = h.easy();
  const char* protocols = options.https_only ? "https" : "http,https";
  bool ok = true;
  auto set = [&](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
  };
  set(CURLOPT_URL, request.url.c_str());
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_PROTOCOLS_STR, protocols);
  // Redirects are followed by run(), one hop at a time, within the origin.
  set(CURLOPT_FOLLOWLOCATION, 0L);
  if (!options.ca_file.empty()) {
    set(CURLOPT_CAINFO, options.ca_file.c_str());
    set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  }
  set(CURLOPT_HEADERFUNCTION, &on_header);
  set(CURLOPT_HEADERDATA, static_cast<void*>(&t));
  set(CURLOPT_WRITEFUNCTION, &on_body);
  set(CURLOPT_WRITEDATA, static_cast<void*>(&t));

  switch (request.method) {
    case Method::Get:
      set(CURLOPT_HTTPGET, 1L);
      break;
    case Method::Post:
    case Method::Put:
      set(CURLOPT_POST, 1L);
      set(CURLOPT_POSTFIELDS, request.body.data());
      set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      if (request.method == Method::Put) set(CURLOPT_CUSTOMREQUEST, "PUT");
      // A large body would otherwise wait for "100 Continue" behind an extra header.
      ok = ok && h.add_header("Expect:");
      // An empty value removes libcurl's own form content type.
      ok = ok && h.add_header("Content-Type: " + request.content_type);
      break;
  }
  if (request.bearer_token) {
    std::string line = "Authorization: Bearer " + *request.bearer_token;
    ok = ok && h.add_header(line);
    sys::wipe(line);
  }
  for (const Header& header : request.headers)
    ok = ok && h.add_header(header.name + ": " + header.value);
  if (h.headers()) set(CURLOPT_HTTPHEADER, h.headers());
  return ok;
}

// The wider redirect scope is for requests that carry nothing of the user's: no bearer, no body.
bool may_have_scope(const Request& request) {
  if (request.redirect_scope == RedirectScope::SameOrigin) return true;
  return request.method == Method::Get && !request.bearer_token && request.body.empty() &&
         acceptable_url(request.url, /*https_only=*/true);
}

std::expected<void, Failure> check_buildable(const Request& request, const ClientOptions& options) {
  bool ok = acceptable_url(request.url, options.https_only) && may_have_scope(request) &&
            sendable_header_value(request.content_type);
  if (request.bearer_token) ok = ok && sendable_header_value(*request.bearer_token);
  for (const Header& header : request.headers) {
    ok = ok && valid_header_name(header.name) && sendable_header_value(header.value);
  }
  if (!ok) return std::unexpected(failure(Failure::Kind::Build, kBuildText));
  return {};
}

// How one hop of the request ended.
struct HopEnd {
  bool timed_out = false;
  bool stalled = false;
  CURLcode result = CURLE_FAILED_INIT;
};

// Drives the transfer until it ends or its bound passes.
HopEnd perform(const Handles& h, const ClientOptions& options, const Transfer& t) {
  HopEnd end;
  int running = 1;
  while (true) {
    if (curl_multi_perform(h.multi(), &running) != CURLM_OK) break;
    if (running == 0) break;
    Clock::time_point deadline = t.head_done ? t.body_deadline : t.head_deadline;
    const bool watch_stall = t.head_done && options.stall_limit;
    if (watch_stall) deadline = std::min(deadline, t.last_byte + *options.stall_limit);
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      end.stalled = watch_stall && now >= t.last_byte + *options.stall_limit;
      end.timed_out = true;
      break;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    curl_multi_poll(h.multi(), nullptr, 0,
                    static_cast<int>(std::min<std::int64_t>(left.count(), 1000)), nullptr);
  }
  int left_in_queue = 0;
  while (CURLMsg* message = curl_multi_info_read(h.multi(), &left_in_queue)) {
    if (message->msg == CURLMSG_DONE) end.result = message->data.result;
  }
  return end;
}

std::expected<int, Failure> run(const Request& request, const ClientOptions& options,
                                BodySink* sink, std::string* body) {
  if (auto built = check_buildable(request, options); !built) return std::unexpected(built.error());
  if (auto init = global_init(); !init) return std::unexpected(init.error());
  Handles h;
  if (!h.ok())
    return std::unexpected(failure(Failure::Kind::Client, "libcurl could not create a handle"));

  Transfer t;
  t.options = &options;
  t.easy = h.easy();
  t.sink = sink;
  t.body = body;
  t.carries_body = request.method != Method::Get;
  t.url = request.url;
  // One bound for the heads of every hop: the final reply's head is due within it.
  t.head_deadline = Clock::now() + options.head_limit;
  if (!configure(h, request, options, t))
    return std::unexpected(failure(Failure::Kind::Build, kBuildText));
  if (!h.attach())
    return std::unexpected(failure(Failure::Kind::Client, "libcurl could not start a transfer"));

  HopEnd end;
  bool left_origin = false;
  for (long followed = 0;; ++followed) {
    end = perform(h, options, t);
    if (end.timed_out || t.stop != Transfer::Stop::Redirected) break;
    if (!redirect_to_follow(t, request, followed))
      return std::unexpected(
          with_url(Failure::Kind::Redirect, "error following redirect", request.url));
    // From the first hop beyond the origin on, nothing that identifies the user goes along.
    const bool leaving = !left_origin && !same_origin(t.redirect_target, request.url);
    left_origin = left_origin || leaving;
    t.begin_hop();
    if (!h.restart_at(t.url, leaving))
      return std::unexpected(failure(Failure::Kind::Client, "libcurl could not start a transfer"));
  }

  if (end.timed_out) {
    if (end.stalled) return std::unexpected(failure(Failure::Kind::Stalled, kDecodeText));
    if (t.head_done) return std::unexpected(failure(Failure::Kind::Decode, kDecodeText));
    return std::unexpected(with_url(Failure::Kind::Send, "error sending request", request.url));
  }
  switch (t.stop) {
    case Transfer::Stop::FailureStatus:
      return t.status;
    case Transfer::Stop::TooLarge:
      return std::unexpected(failure(Failure::Kind::TooLarge, kDecodeText));
    case Transfer::Stop::Aborted:
      return std::unexpected(failure(Failure::Kind::Aborted, kBodyText));
    case Transfer::Stop::Redirected:  // handled in the loop
    case Transfer::Stop::None:
      break;
  }
  if (end.result == CURLE_OK) return t.head_done ? t.status : response_code(h.easy());
  if (t.head_done) return std::unexpected(failure(Failure::Kind::Body, kBodyText));
  return std::unexpected(with_url(Failure::Kind::Send, "error sending request", request.url));
}

}  // namespace

bool sendable_header_value(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

Request::~Request() {
  if (bearer_token) sys::wipe(*bearer_token);
  sys::wipe(body);
}

Response::~Response() {
  sys::wipe(body);
}

void set_form_body(Request& request, std::span<const FormField> fields) {
  request.content_type = "application/x-www-form-urlencoded";
  request.body = form_encode(fields);
}

void set_json_body(Request& request, std::string json) {
  request.content_type = "application/json";
  request.body = std::move(json);
}

std::expected<Response, Failure> send(const Request& request, const ClientOptions& options) {
  Response response;
  auto status = run(request, options, nullptr, &response.body);
  if (!status) return std::unexpected(std::move(status.error()));
  response.status = *status;
  if (!response.success()) sys::wipe(response.body);
  return response;
}

std::expected<int, Failure> send_streaming(const Request& request, BodySink& sink,
                                           const ClientOptions& options) {
  return run(request, options, &sink, nullptr);
}

}  // namespace qh::net
