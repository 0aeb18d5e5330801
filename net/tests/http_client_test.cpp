#include "net/src/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "harness/file_contents.h"
#include "harness/temp_folder.h"
#include "net/src/json_body.h"
#include "net/tests/test_server.h"
#include "net/tests/tls_server.h"

namespace qh::net {
namespace {

using namespace std::chrono_literals;
using testing::Peer;
using testing::Received;
using testing::reply;
using testing::TestServer;

// Short bounds, so that a test of a bound ends soon; the servers that must beat them answer at
// once.
ClientOptions short_bounds() {
  ClientOptions options;
  options.head_limit = 400ms;
  options.body_limit = 400ms;
  return options;
}

Request get(std::string url) {
  Request request;
  request.url = std::move(url);
  return request;
}

// Writes a body a little at a time: a server that drips until the client gives up (bounded).
void drip(Peer& peer, int pieces, std::chrono::milliseconds pause) {
  for (int i = 0; i < pieces; ++i) {
    if (!peer.write("x")) return;
    std::this_thread::sleep_for(pause);
  }
}

TEST(HttpClient, OnlyTheSuccessRangeHasItsBodyRead) {
  struct Case {
    int status;
    bool success;
  };
  const Case cases[] = {{200, true},  {204, true},  {299, true},  {300, false}, {304, false},
                        {404, false}, {409, false}, {500, false}, {599, false}};
  for (const Case& c : cases) {
    TestServer server(
        [&](const Received&, Peer& peer) { peer.write(reply(c.status, "{\"a\":1}")); });
    auto response = send(get(server.url("/x")));
    ASSERT_TRUE(response) << c.status << " " << response.error().text;
    EXPECT_EQ(response->status, c.status);
    EXPECT_EQ(response->success(), c.success) << c.status;
    EXPECT_EQ(response->body, c.success && c.status != 204 ? "{\"a\":1}" : "") << c.status;
  }
}

TEST(HttpClient, AFailureStatusIsFinalWithoutReadingItsEndlessBody) {
  TestServer server([](const Received&, Peer& peer) {
    peer.write("HTTP/1.1 409 Conflict\r\nContent-Length: 100000\r\n\r\n{");
    drip(peer, 3000, 10ms);
  });
  // Reading the body would run into the body bound and fail with the decoding text.
  auto response = send(get(server.url("/blob")), short_bounds());
  ASSERT_TRUE(response) << response.error().text;
  EXPECT_EQ(response->status, 409);
  EXPECT_EQ(response->body, "");
}

TEST(HttpClient, AnInformationalHeadAloneIsNoReply) {
  TestServer server([](const Received&, Peer& peer) {
    peer.write("HTTP/1.1 199 Odd\r\nContent-Length: 0\r\n\r\n");
    peer.close_after();
  });
  auto response = send(get(server.url("/x")), short_bounds());
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().text, "error sending request for url (" + server.url("/x") + ")");
}

TEST(HttpClient, AHeadAfterTheBoundIsASendingError) {
  TestServer server([](const Received&, Peer& peer) {
    // Answers only once the client has given up (or far too late).
    peer.wait_for_close(10s);
    peer.write(reply(200, "{}"));
  });
  auto response = send(get(server.url("/v1/meta")), short_bounds());
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, Failure::Kind::Send);
  EXPECT_EQ(response.error().text,
            "error sending request for url (" + server.url("/v1/meta") + ")");
}

TEST(HttpClient, ABodyThatOutlastsItsBoundIsADecodingError) {
  TestServer server([](const Received&, Peer& peer) {
    peer.write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
    drip(peer, 3000, 10ms);
  });
  auto response = send(get(server.url("/v1/blob")), short_bounds());
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().text, "error decoding response body");
}

TEST(HttpClient, ASlowBodyWithinItsBoundArrivesWhole) {
  TestServer server([](const Received&, Peer& peer) {
    peer.write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
    for (int i = 0; i < 10; ++i) {
      peer.write("1\r\n" + std::to_string(i) + "\r\n");
      std::this_thread::sleep_for(20ms);
    }
    peer.write("0\r\n\r\n");
  });
  ClientOptions options;
  options.body_limit = 10s;
  auto response = send(get(server.url("/v1/blob")), options);
  ASSERT_TRUE(response) << response.error().text;
  EXPECT_EQ(response->body, "0123456789");
}

TEST(HttpClient, ABodyIsBoundedInSizeAnnouncedOrNot) {
  const std::string huge(3 << 20, 'h');
  TestServer server([&](const Received& request, Peer& peer) {
    if (request.target == "/announced") {
      peer.write(reply(200, huge));
    } else {
      peer.write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + huge);
      peer.close_after();
    }
  });
  ClientOptions options;
  options.max_body_bytes = huge.size();
  for (const char* target : {"/announced", "/unannounced"}) {
    auto response = send(get(server.url(target)), options);
    ASSERT_TRUE(response) << target << " " << response.error().text;
    EXPECT_EQ(response->body, huge) << target;
  }
  options.max_body_bytes = huge.size() - 1;
  for (const char* target : {"/announced", "/unannounced"}) {
    auto response = send(get(server.url(target)), options);
    ASSERT_FALSE(response) << target;
    EXPECT_EQ(response.error().kind, Failure::Kind::TooLarge) << target;
    EXPECT_EQ(response.error().text, "error decoding response body") << target;
  }
}

TEST(HttpClient, ABodyCutShortIsABodyError) {
  TestServer server([](const Received&, Peer& peer) {
    peer.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"partial\":");
    peer.close_after();
  });
  auto response = send(get(server.url("/x")));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().text, "request or response body error");
}

TEST(HttpClient, FollowsTenRedirectsButNotEleven) {
  // /hop/N redirects to /hop/N-1; /hop/0 answers.
  TestServer server([](const Received& request, Peer& peer) {
    const int n = std::stoi(request.target.substr(5));
    if (n == 0) {
      peer.write(reply(200, "\"arrived\""));
    } else {
      peer.write(reply(302, "", "Location: /hop/" + std::to_string(n - 1) + "\r\n"));
    }
  });
  auto ten = send(get(server.url("/hop/10")));
  ASSERT_TRUE(ten) << ten.error().text;
  EXPECT_EQ(ten->body, "\"arrived\"");

  auto eleven = send(get(server.url("/hop/11")));
  ASSERT_FALSE(eleven);
  EXPECT_EQ(eleven.error().text,
            "error following redirect for url (" + server.url("/hop/11") + ")");
}

TEST(HttpClient, ARedirectLoopEnds) {
  TestServer server(
      [](const Received&, Peer& peer) { peer.write(reply(307, "", "Location: /loop\r\n")); });
  auto response = send(get(server.url("/loop")));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, Failure::Kind::Redirect);
  EXPECT_EQ(response.error().text,
            "error following redirect for url (" + server.url("/loop") + ")");
}

TEST(HttpClient, ARedirectToABadTargetIsARedirectError) {
  for (const char* location : {"ftp://127.0.0.1/x", "http://[::1/x", "http://127.0.0.1:99999/x"}) {
    TestServer server([&](const Received&, Peer& peer) {
      peer.write(reply(302, "", std::string("Location: ") + location + "\r\n"));
    });
    auto response = send(get(server.url("/moved")));
    ASSERT_FALSE(response) << location;
    EXPECT_EQ(response.error().text,
              "error following redirect for url (" + server.url("/moved") + ")")
        << location;
  }
}

// A redirect that would repeat an upload without its body ends it; one that sends the body
// again is followed.
TEST(HttpClient, ARequestWithABodyIsNeverSentOnWithoutIt) {
  for (const Method method : {Method::Put, Method::Post}) {
    for (const int status : {301, 302, 303, 307, 308}) {
      SCOPED_TRACE(std::to_string(status) + (method == Method::Put ? " PUT" : " POST"));
      TestServer server([&](const Received& request, Peer& peer) {
        if (request.target == "/moved") {
          peer.write(reply(status, "", "Location: /stored\r\n"));
        } else {
          peer.write(reply(200, "{\"revision\":0}"));
        }
      });
      Request upload;
      upload.method = method;
      upload.url = server.url("/moved");
      set_json_body(upload, "{\"vault\":\"sealed\"}");
      auto response = send(upload);
      const auto received = server.received();
      if (status >= 307) {
        ASSERT_TRUE(response) << response.error().text;
        ASSERT_EQ(received.size(), 2u);
        EXPECT_EQ(received[1].body, upload.body);
      } else {
        ASSERT_FALSE(response);
        EXPECT_EQ(response.error().kind, Failure::Kind::Redirect);
        EXPECT_EQ(response.error().text,
                  "error following redirect for url (" + server.url("/moved") + ")");
        EXPECT_EQ(received.size(), 1u) << "the request went on without its body";
      }
    }
  }
}

const char* method_name(Method method) {
  switch (method) {
    case Method::Get:
      return "GET";
    case Method::Post:
      return "POST";
    case Method::Put:
      return "PUT";
  }
  return "?";
}

// A request as the program sends them: a bearer token, and for POST and PUT a body that carries
// a credential.
Request carrying_secrets(Method method, std::string url) {
  Request request = get(std::move(url));
  request.method = method;
  request.bearer_token = "at-secret";
  if (method != Method::Get) {
    const FormField fields[] = {{"refresh_token", "rt-secret"}, {"client_id", "quillhaven"}};
    set_form_body(request, fields);
  }
  return request;
}

// Another origin gets nothing: not the body, not the bearer, not even the request line, and its
// answer is not taken for the service's. Another port is another origin, and so is another
// host name for the same listener.
TEST(HttpClient, ARedirectToAnotherOriginIsNeverFollowed) {
  TestServer other([](const Received&, Peer& peer) {
    peer.write(reply(200, "{\"access_token\":\"theirs\",\"sub\":\"intruder\"}"));
  });
  for (const Method method : {Method::Get, Method::Post, Method::Put}) {
    for (const int status : {301, 302, 303, 307, 308}) {
      for (const bool other_host : {false, true}) {
        SCOPED_TRACE(std::string(method_name(method)) + " " + std::to_string(status) +
                     (other_host ? " to another host name" : " to another port"));
        std::string location;
        TestServer service([&](const Received&, Peer& peer) {
          peer.write(reply(status, "", "Location: " + location + "\r\n"));
        });
        location = other_host ? "http://localhost:" + std::to_string(service.port()) + "/taken"
                              : other.url("/taken");
        auto response = send(carrying_secrets(method, service.url("/oauth/token")));
        ASSERT_FALSE(response) << response->status << " " << response->body;
        EXPECT_EQ(response.error().kind, Failure::Kind::Redirect);
        EXPECT_EQ(response.error().text,
                  "error following redirect for url (" + service.url("/oauth/token") + ")");
        EXPECT_EQ(service.received().size(), 1u);
      }
    }
  }
  EXPECT_TRUE(other.received().empty());
}

// Within the origin, written out in full or relative, every redirect status is followed; the
// bearer goes along and 307 and 308 send the body again.
TEST(HttpClient, ARedirectWithinTheOriginIsFollowedWithTheRequestsHeaders) {
  struct Case {
    Method method;
    int status;
  };
  const Case cases[] = {{Method::Get, 301},  {Method::Get, 302}, {Method::Get, 303},
                        {Method::Get, 307},  {Method::Get, 308}, {Method::Post, 307},
                        {Method::Post, 308}, {Method::Put, 307}, {Method::Put, 308}};
  for (const Case& c : cases) {
    for (const bool absolute : {false, true}) {
      SCOPED_TRACE(std::string(method_name(c.method)) + " " + std::to_string(c.status) +
                   (absolute ? " absolute" : " relative"));
      std::string location = "/vault/v1/stored";
      TestServer service([&](const Received& request, Peer& peer) {
        if (request.target == "/vault/v1/blob") {
          peer.write(reply(c.status, "", "Location: " + location + "\r\n"));
        } else {
          peer.write(reply(200, "{\"revision\":7}"));
        }
      });
      if (absolute) location = service.url(location);
      const Request request = carrying_secrets(c.method, service.url("/vault/v1/blob"));
      auto response = send(request);
      ASSERT_TRUE(response) << response.error().text;
      EXPECT_EQ(response->body, "{\"revision\":7}");
      const auto received = service.received();
      ASSERT_EQ(received.size(), 2u);
      EXPECT_EQ(received[1].method, method_name(c.method));
      EXPECT_EQ(received[1].target, "/vault/v1/stored");
      EXPECT_EQ(received[1].header("Authorization"), "Bearer at-secret");
      EXPECT_EQ(received[1].body, request.body);
    }
  }
}

TEST(HttpClient, ABodyThatFallsSilentEndsAtTheStallBoundButAMovingOneArrives) {
  TestServer server([](const Received& request, Peer& peer) {
    peer.write("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n");
    const int pieces = request.target == "/moving" ? 10 : 2;
    drip(peer, pieces, 100ms);
    if (request.target != "/moving") peer.wait_for_close(5s);
  });
  ClientOptions options;
  options.body_limit = 10s;
  options.stall_limit = 400ms;
  auto silent = send(get(server.url("/silent")), options);
  ASSERT_FALSE(silent);
  EXPECT_EQ(silent.error().kind, Failure::Kind::Stalled);
  EXPECT_EQ(silent.error().text, "error decoding response body");

  // Ten pieces over a second: longer than the stall bound in all, never silent that long.
  auto moving = send(get(server.url("/moving")), options);
  ASSERT_TRUE(moving) << moving.error().text;
  EXPECT_EQ(moving->body, "xxxxxxxxxx");
}

TEST(HttpClient, SendsTheHeadersItShouldAndNoOthers) {
  TestServer server([](const Received&, Peer& peer) { peer.write(reply(200, "{}")); });
  Request put;
  put.method = Method::Put;
  put.url = server.url("/vault/v1/blob");
  put.bearer_token = "tok en\t\x80";
  // Large enough that libcurl would otherwise ask for "100 Continue" first.
  set_json_body(put, "\"" + std::string(2 << 20, 'b') + "\"");
  ASSERT_TRUE(send(put));

  Request post;
  post.method = Method::Post;
  post.url = server.url("/oauth/token");
  const FormField fields[] = {{"grant_type", "refresh_token"}, {"refresh_token", "r/t"}};
  set_form_body(post, fields);
  ASSERT_TRUE(send(post));

  const auto received = server.received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].method, "PUT");
  EXPECT_EQ(received[0].target, "/vault/v1/blob");
  EXPECT_EQ(received[0].header("Authorization"), "Bearer tok en\t\x80");
  EXPECT_EQ(received[0].header("Content-Type"), "application/json");
  EXPECT_EQ(received[0].body, put.body);
  EXPECT_FALSE(received[0].has_header("Expect"));

  EXPECT_EQ(received[1].method, "POST");
  EXPECT_EQ(received[1].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(received[1].body, "grant_type=refresh_token&refresh_token=r%2Ft");
  EXPECT_FALSE(received[1].has_header("Authorization"));

  for (const Received& r : received) {
    EXPECT_EQ(r.header("Accept"), "*/*");
    EXPECT_FALSE(r.has_header("User-Agent"));
    EXPECT_FALSE(r.has_header("Cookie"));
    EXPECT_FALSE(r.has_header("Accept-Encoding"));
  }
}

TEST(HttpClient, EveryRequestOpensItsOwnConnection) {
  // The server keeps each connection open for more requests; a client reusing one would show.
  TestServer server([](const Received&, Peer& peer) { peer.write(reply(200, "{}")); });
  ASSERT_TRUE(send(get(server.url("/a"))));
  ASSERT_TRUE(send(get(server.url("/b"))));
  const auto received = server.received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_NE(received[0].connection, received[1].connection);
}

TEST(HttpClient, AControlByteInAHeaderValueIsNeverSent) {
  TestServer server([](const Received&, Peer& peer) { peer.write(reply(200, "{}")); });
  for (const char bad : {'\0', '\x08', '\n', '\r', '\x1F', '\x7F'}) {
    Request request = get(server.url("/userinfo"));
    request.bearer_token = std::string("abc") + bad + "def";
    auto response = send(request);
    ASSERT_FALSE(response) << int(bad);
    EXPECT_EQ(response.error().text, "builder error") << int(bad);
  }
  Request header = get(server.url("/x"));
  header.headers.push_back({"Accept", "a\nb"});
  EXPECT_EQ(send(header).error().text, "builder error");
  EXPECT_TRUE(server.received().empty());
}

TEST(HttpClient, AnAcceptHeaderReplacesTheDefault) {
  TestServer server([](const Received&, Peer& peer) { peer.write(reply(200, "{}")); });
  Request request = get(server.url("/latest.json"));
  request.headers.push_back({"Accept", "application/json"});
  ASSERT_TRUE(send(request));
  EXPECT_EQ(server.received().at(0).header("Accept"), "application/json");
  EXPECT_EQ(server.received().at(0).head.find("*/*"), std::string::npos);
}

TEST(HttpClient, HttpsOnlyRefusesPlainHttpBeforeSending) {
  TestServer server([](const Received&, Peer& peer) { peer.write(reply(200, "{}")); });
  ClientOptions options;
  options.https_only = true;
  auto response = send(get(server.url("/latest.json")), options);
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().text, "builder error");
  EXPECT_TRUE(server.received().empty());
}

TEST(HttpClient, AnUnparsableUrlIsABuilderError) {
  for (const char* url : {"", "not a url", "ftp://127.0.0.1/x", "http://exa mple/"}) {
    auto response = send(get(url));
    ASSERT_FALSE(response) << url;
    EXPECT_EQ(response.error().text, "builder error") << url;
  }
}

TEST(HttpClient, NoOneListeningIsASendingError) {
  std::string url;
  {
    TestServer gone([](const Received&, Peer&) {});
    url = gone.url("/oauth/token");
  }
  auto response = send(get(url));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().text, "error sending request for url (" + url + ")");
}

TEST(HttpClient, HttpsIsTrustedThroughTheGivenCertificatesOnly) {
  testing::TlsServer server([](std::string_view) { return reply(200, "\"secure\""); });
  ClientOptions trusting;
  trusting.ca_file = server.certificate_file();
  trusting.https_only = true;
  auto trusted = send(get(server.url("/latest.json")), trusting);
  ASSERT_TRUE(trusted) << trusted.error().text;
  EXPECT_EQ(trusted->body, "\"secure\"");

  // The system store does not know the test's certificate.
  auto unknown = send(get(server.url("/latest.json")));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().text,
            "error sending request for url (" + server.url("/latest.json") + ")");
}

TEST(HttpClient, HttpsOnlyRefusesARedirectToPlainHttp) {
  TestServer plain([](const Received&, Peer& peer) { peer.write(reply(200, "{}")); });
  testing::TlsServer server([&](std::string_view target) {
    if (target == "/down") return reply(302, "", "Location: " + plain.url("/pkg") + "\r\n");
    if (target == "/across") return reply(301, "", "Location: /pkg\r\n");
    return reply(200, "pkg");
  });
  ClientOptions options;
  options.ca_file = server.certificate_file();
  options.https_only = true;
  auto across = send(get(server.url("/across")), options);
  ASSERT_TRUE(across) << across.error().text;
  EXPECT_EQ(across->body, "pkg");

  auto down = send(get(server.url("/down")), options);
  ASSERT_FALSE(down);
  EXPECT_EQ(down.error().text, "error following redirect for url (" + server.url("/down") + ")");
  EXPECT_TRUE(plain.received().empty());

  // Without the mode it is refused all the same: another scheme and port is another origin.
  options.https_only = false;
  auto refused = send(get(server.url("/down")), options);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, Failure::Kind::Redirect);
  EXPECT_TRUE(plain.received().empty());
}

// Two HTTPS servers on other ports of 127.0.0.1, each with its own certificate, both trusted:
// a release host and the storage host it hands downloads on to.
struct TwoHttpsOrigins {
  explicit TwoHttpsOrigins(testing::TlsServer::Handler release_answers,
                           testing::TlsServer::Handler storage_answers)
      : release(std::move(release_answers)), storage(std::move(storage_answers)) {
    testing::write_file(trusted, testing::read_file(release.certificate_file()) +
                                     testing::read_file(storage.certificate_file()));
    options.ca_file = trusted.string();
  }

  testing::TlsServer release;
  testing::TlsServer storage;
  testing::TempFolder folder;
  std::filesystem::path trusted = folder.path() / "trusted.pem";
  ClientOptions options;
};

Request beyond_the_origin(std::string url) {
  Request request = get(std::move(url));
  request.redirect_scope = RedirectScope::AnyHttpsOrigin;
  return request;
}

// A release host sends the download to a storage host, which moves it once more (relative to
// its own URL) and back to the release host. Every redirect status is followed; from the first
// hop beyond the origin on, nothing that identifies the user goes along, also back home.
TEST(HttpClient, TheWiderScopeFollowsToAnotherHttpsOriginAnonymously) {
  for (const int status : {301, 302, 303, 307, 308}) {
    SCOPED_TRACE(status);
    std::string storage_url;
    std::string release_url;
    TwoHttpsOrigins hosts(
        [&](std::string_view target) {
          if (target == "/download") {
            return reply(status, "", "Location: " + storage_url + "/files/pkg\r\n");
          }
          if (target == "/signed") return reply(200, "package");
          return reply(404);
        },
        [&](std::string_view target) {
          if (target == "/files/pkg") return reply(status, "", "Location: pkg-2\r\n");
          if (target == "/files/pkg-2") {
            return reply(status, "", "Location: " + release_url + "/signed\r\n");
          }
          return reply(404);
        });
    storage_url = hosts.storage.url("");
    release_url = hosts.release.url("");

    Request request = beyond_the_origin(hosts.release.url("/download"));
    request.headers = {{"Accept", "application/octet-stream"},
                       {"authorization", "Basic dXNlcjpwdw=="},
                       {"Cookie", "session=s-secret"}};
    auto response = send(request, hosts.options);
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_EQ(response->body, "package");

    const auto at_release = hosts.release.received();
    const auto at_storage = hosts.storage.received();
    ASSERT_EQ(at_release.size(), 2u);
    ASSERT_EQ(at_storage.size(), 2u);
    EXPECT_EQ(at_release[0].header("Authorization"), "Basic dXNlcjpwdw==");
    EXPECT_EQ(at_release[0].header("Cookie"), "session=s-secret");
    EXPECT_EQ(at_storage[0].target, "/files/pkg");
    EXPECT_EQ(at_storage[1].target, "/files/pkg-2");
    EXPECT_EQ(at_release[1].target, "/signed");
    for (const Received* later : {&at_storage[0], &at_storage[1], &at_release[1]}) {
      EXPECT_EQ(later->method, "GET") << later->target;
      EXPECT_FALSE(later->has_header("Authorization")) << later->target;
      EXPECT_FALSE(later->has_header("Cookie")) << later->target;
      EXPECT_EQ(later->header("Accept"), "application/octet-stream") << later->target;
    }
  }
}

// However far it may lead, a redirect stays on https, and it counts against the same ten hops.
TEST(HttpClient, TheWiderScopeNeverLeavesHttpsNorPassesTenHops) {
  TestServer plain([](const Received&, Peer& peer) { peer.write(reply(200, "{}")); });
  std::string location;
  // /hop/N on either host redirects to /hop/N-1 on the other; /hop/0 answers.
  std::string storage_url;
  std::string release_url;
  auto hop = [&](const std::string& other) {
    return [&, other_url = &other](std::string_view target) {
      if (target == "/moved") return reply(302, "", "Location: " + location + "\r\n");
      const int n = std::stoi(std::string(target.substr(5)));
      if (n == 0) return reply(200, "arrived");
      return reply(307, "", "Location: " + *other_url + "/hop/" + std::to_string(n - 1) + "\r\n");
    };
  };
  TwoHttpsOrigins hosts(hop(storage_url), hop(release_url));
  storage_url = hosts.storage.url("");
  release_url = hosts.release.url("");

  for (const std::string& refused :
       {plain.url("/pkg"), "ftp://127.0.0.1:" + std::to_string(plain.port()) + "/pkg"}) {
    location = refused;
    auto response = send(beyond_the_origin(hosts.release.url("/moved")), hosts.options);
    ASSERT_FALSE(response) << refused;
    EXPECT_EQ(response.error().text,
              "error following redirect for url (" + hosts.release.url("/moved") + ")")
        << refused;
  }
  EXPECT_TRUE(plain.received().empty()) << "a redirect reached plain http";

  location = "HTTPS://" + hosts.storage.url("/hop/0").substr(std::strlen("https://"));
  auto upper_case = send(beyond_the_origin(hosts.release.url("/moved")), hosts.options);
  ASSERT_TRUE(upper_case) << upper_case.error().text;

  auto ten = send(beyond_the_origin(hosts.release.url("/hop/10")), hosts.options);
  ASSERT_TRUE(ten) << ten.error().text;
  EXPECT_EQ(ten->body, "arrived");
  auto eleven = send(beyond_the_origin(hosts.release.url("/hop/11")), hosts.options);
  ASSERT_FALSE(eleven);
  EXPECT_EQ(eleven.error().text,
            "error following redirect for url (" + hosts.release.url("/hop/11") + ")");
}

// A request that carries a credential, or goes out in the clear, cannot ask for the wider
// scope: it is never sent.
TEST(HttpClient, OnlyACredentialFreeHttpsGetMayAskForTheWiderScope) {
  TestServer plain([](const Received&, Peer& peer) { peer.write(reply(200, "{}")); });
  testing::TlsServer service([](std::string_view) { return reply(200, "{}"); });
  ClientOptions options;
  options.ca_file = service.certificate_file();

  std::vector<std::pair<std::string, Request>> requests;
  for (const Method method : {Method::Get, Method::Post, Method::Put}) {
    requests.emplace_back(std::string(method_name(method)) + " with a bearer",
                          carrying_secrets(method, service.url("/vault/v1/blob")));
  }
  Request upload = get(service.url("/vault/v1/blob"));
  upload.method = Method::Put;
  set_json_body(upload, "{\"blob\":\"sealed\"}");
  requests.emplace_back("PUT with the vault", upload);
  requests.emplace_back("plain http", get(plain.url("/latest.json")));
  for (auto& [what, request] : requests) {
    request.redirect_scope = RedirectScope::AnyHttpsOrigin;
    auto response = send(request, options);
    ASSERT_FALSE(response) << what;
    EXPECT_EQ(response.error().kind, Failure::Kind::Build) << what;
    EXPECT_EQ(response.error().text, "builder error") << what;
  }
  EXPECT_TRUE(service.received().empty());
  EXPECT_TRUE(plain.received().empty());
}

class RecordingSink : public BodySink {
 public:
  bool on_head(int status, std::optional<std::uint64_t> content_length) override {
    heads.push_back({status, content_length});
    return accept_head;
  }
  bool on_chunk(std::span<const std::uint8_t> chunk) override {
    body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    ++chunks;
    return body.size() < stop_after;
  }
  std::vector<std::pair<int, std::optional<std::uint64_t>>> heads;
  std::string body;
  int chunks = 0;
  bool accept_head = true;
  std::size_t stop_after = SIZE_MAX;
};

TEST(HttpClient, StreamsTheBodyWithItsAnnouncedLength) {
  const std::string payload(1 << 20, 'p');
  TestServer server([&](const Received& request, Peer& peer) {
    if (request.target == "/missing") {
      peer.write(reply(404, "nope"));
    } else if (request.target == "/chunked") {
      peer.write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n");
    } else {
      peer.write(reply(200, payload));
    }
  });
  RecordingSink whole;
  auto status = send_streaming(get(server.url("/pkg")), whole);
  ASSERT_TRUE(status) << status.error().text;
  EXPECT_EQ(*status, 200);
  ASSERT_EQ(whole.heads.size(), 1u);
  EXPECT_EQ(whole.heads[0].second, payload.size());
  EXPECT_EQ(whole.body, payload);

  RecordingSink chunked;
  ASSERT_TRUE(send_streaming(get(server.url("/chunked")), chunked));
  EXPECT_EQ(chunked.heads.at(0).second, std::nullopt);
  EXPECT_EQ(chunked.body, "abc");

  RecordingSink missing;
  EXPECT_EQ(send_streaming(get(server.url("/missing")), missing), 404);
  EXPECT_TRUE(missing.heads.empty());
  EXPECT_EQ(missing.chunks, 0);
}

TEST(HttpClient, TheSinkCanStopTheTransfer) {
  const std::string payload(1 << 20, 'p');
  TestServer server([&](const Received&, Peer& peer) { peer.write(reply(200, payload)); });
  RecordingSink at_head;
  at_head.accept_head = false;
  auto refused = send_streaming(get(server.url("/pkg")), at_head);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, Failure::Kind::Aborted);
  EXPECT_EQ(at_head.chunks, 0);

  RecordingSink midway;
  midway.stop_after = 1;
  auto stopped = send_streaming(get(server.url("/pkg")), midway);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().kind, Failure::Kind::Aborted);
  EXPECT_EQ(midway.chunks, 1);
}

TEST(JsonBody, AnythingButOneJsonValueIsADecodingError) {
  for (const char* body : {"", " ", "not json", "{", "{} {}", "\"\xFF\""}) {
    auto value = json_body(body);
    ASSERT_FALSE(value) << body;
    EXPECT_EQ(value.error().text, "error decoding response body") << body;
  }
  auto value = json_body(" {\"sub\":\"u1\"} ");
  ASSERT_TRUE(value);
  ASSERT_NE(value->find("sub"), nullptr);
  EXPECT_EQ(value->find("sub")->as_string(), "u1");
}

}  // namespace
}  // namespace qh::net
