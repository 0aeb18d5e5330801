#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The blocking HTTP client that every request of the program goes through. Each call builds a
// new client (a fresh libcurl handle and connection cache) and drops it before returning, so no
// connection, cookie or credential outlives one request. Redirects are followed only within the
// origin (scheme, host and port) the request was made to, so that neither its body nor its
// answer passes through a peer it did not name; only a request that carries no credential may
// ask for a wider scope (RedirectScope).
namespace qh::net {

inline constexpr std::chrono::milliseconds kDefaultTimeLimit{20'000};
// Redirects followed at most, wherever they lead.
inline constexpr long kMaxRedirects = 10;
// Enough for any vault blob or token reply; it keeps a hostile server from filling memory.
inline constexpr std::uint64_t kDefaultMaxBodyBytes = 64ull << 20;

struct ClientOptions {
  // From the start of the request (name resolution, connecting and TLS included) to the final
  // reply's status line and headers.
  std::chrono::milliseconds head_limit = kDefaultTimeLimit;
  // From the end of the head to the last byte of the body.
  std::chrono::milliseconds body_limit = kDefaultTimeLimit;
  // When set, a body that brings no byte for this long ends the transfer (Failure::Stalled),
  // however much of body_limit is left: for long downloads, whose whole-body bound is generous.
  std::optional<std::chrono::milliseconds> stall_limit;
  // Refuses plain http for the first URL ("builder error") and on every redirect.
  bool https_only = false;
  // A PEM file of trusted certificates in place of the system store (empty: the system store).
  std::string ca_file;
  // A body longer than this ends the request (Failure::Kind::TooLarge).
  std::uint64_t max_body_bytes = kDefaultMaxBodyBytes;
};

enum class Method : std::uint8_t { Get, Post, Put };

// Where a request's redirects may lead.
enum class RedirectScope : std::uint8_t {
  // Only to the scheme, host and port of the request's URL: for every request that carries a
  // bearer, a form with a token or a code, or the vault.
  SameOrigin,
  // To any https URL: for a GET over https that carries no credential and whose answer is
  // checked by other means (a signed release), as release hosts hand downloads on to a storage
  // host. Once a hop leaves the request's origin, its Authorization and Cookie headers stay
  // behind. A request with a bearer token or a body, or to a plain http URL, cannot ask for it
  // ("builder error").
  AnyHttpsOrigin,
};

struct Header {
  std::string name;
  std::string value;
};

// One request. The bearer token and the body (a form may carry a refresh token or a code
// verifier) are overwritten when the request is destroyed.
struct Request {
  Method method = Method::Get;
  std::string url;
  // Sent as "Authorization: Bearer <token>", exactly as given.
  std::optional<std::string> bearer_token;
  // Further headers; one named Accept replaces the default "Accept: */*".
  std::vector<Header> headers;
  // With a body: its Content-Type. Empty for a request without a body.
  std::string content_type;
  std::string body;
  RedirectScope redirect_scope = RedirectScope::SameOrigin;

  Request() = default;
  Request(const Request&) = default;
  Request(Request&&) = default;
  Request& operator=(const Request&) = default;
  Request& operator=(Request&&) = default;
  ~Request();
};

struct FormField {
  std::string_view name;
  std::string_view value;
};

// Whether a text can stand in a header value: any byte but the control characters other than the
// tab (0x00-0x08, 0x0A-0x1F, 0x7F). A request with any other is never sent ("builder error").
bool sendable_header_value(std::string_view value);

// Sets the body to the fields encoded as application/x-www-form-urlencoded, in the given order.
void set_form_body(Request& request, std::span<const FormField> fields);
// Sets the body to a JSON text (compact, as core/src/json writes it).
void set_json_body(Request& request, std::string json);

// Why a request failed below the status level, with the text that the user sees.
struct Failure {
  enum class Kind : std::uint8_t {
    Build,     // "builder error": bad URL or header value, http refused in https-only mode, or
               // a redirect scope the request may not have
    Send,      // "error sending request for url (URL)": no reply head (time limit included)
    Redirect,  // "error following redirect for url (URL)": more than kMaxRedirects, a target
               // that does not parse or lies outside the request's redirect scope, or a 301,
               // 302 or 303 to a request with a body, which would be sent again without it
    Decode,    // "error decoding response body": body not read in time, or not the JSON expected
    Stalled,   // "error decoding response body": no byte for ClientOptions::stall_limit
    Body,      // "request or response body error": the connection failed while reading the body
    TooLarge,  // "error decoding response body": the body passed ClientOptions::max_body_bytes
    Aborted,   // "request or response body error": the body sink asked to stop
    Client,    // the client could not be built (libcurl could not be initialised)
  };
  Kind kind;
  std::string text;
};

struct Response {
  int status = 0;
  // Only a success status (200-299) has its body read; for any other status it stays empty.
  std::string body;

  bool success() const { return status >= 200 && status <= 299; }

  Response() = default;
  Response(const Response&) = default;
  Response(Response&&) = default;
  Response& operator=(const Response&) = default;
  Response& operator=(Response&&) = default;
  // A reply may carry tokens: its body is overwritten.
  ~Response();
};

// Sends the request and waits for the reply. A success status has its whole body read (within
// body_limit and max_body_bytes); any other status comes back with its body discarded unread.
std::expected<Response, Failure> send(const Request& request, const ClientOptions& options = {});

// Receives a body as it arrives, for downloads that report progress or may be stopped.
class BodySink {
 public:
  virtual ~BodySink() = default;
  // The head of a success reply; `content_length` is the announced length when there is one.
  // Returning false stops the request (Failure::Kind::Aborted).
  virtual bool on_head(int status, std::optional<std::uint64_t> content_length) = 0;
  // The next piece of the body. Returning false stops the request (Failure::Kind::Aborted).
  virtual bool on_chunk(std::span<const std::uint8_t> chunk) = 0;
};

// Like send, but the body of a success reply goes to `sink` piece by piece instead of into
// memory; max_body_bytes still bounds it. Gives the status (for a failure status `sink` sees
// nothing).
std::expected<int, Failure> send_streaming(const Request& request, BodySink& sink,
                                           const ClientOptions& options = {});

// The failure texts, for callers that fail in the same way after the transfer (a body that
// does not decode as the record they expect).
inline constexpr std::string_view kDecodeText = "error decoding response body";
inline constexpr std::string_view kBodyText = "request or response body error";
inline constexpr std::string_view kBuildText = "builder error";

}  // namespace qh::net
