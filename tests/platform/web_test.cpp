// CurlWebClient against a local HTTP server, driven by poll() as the engine drives it each frame.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/core/event_log.h"
#include "platform/desktop/curl_web_client.h"

namespace {

using platform::CurlWebClient;
using platform::WebLimits;
using platform::WebRequest;

// A socket bound to 127.0.0.1 on a free port; listening or not, as the test needs.
struct LocalSocket {
  // The zeroed address leaves the port at 0, which makes bind pick a free one; getsockname then
  // reads back the number chosen, so it has to come after bind.
  explicit LocalSocket(bool listening) {
    // Non-blocking, so that accept in has_connection returns at once when nobody has connected
    // instead of hanging the test.
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    if (listening) {
      // Once listening, the kernel completes connections by itself and queues them, so
      // has_connection can find one later without a thread sitting in accept.
      EXPECT_EQ(::listen(fd, 4), 0);
    }
  }
  ~LocalSocket() { ::close(fd); }
  // Takes one waiting connection off the queue and closes it, so a second call asks about the next
  // one. Any accept error, including on a socket that does not listen, reads as no connection.
  bool has_connection() const {
    const int c = ::accept(fd, nullptr, nullptr);
    if (c < 0) return false;
    ::close(c);
    return true;
  }
  int fd = -1;
  int port = 0;
};

// Runs a new server on its own thread for each test. Handlers run off the test thread, so what
// they share with it, stopping_ and loop_hits_, is atomic.
class WebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Get("/text", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello torvane", "text/plain");
    });
    server_.Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
      // The length is passed explicitly because the data contains zero bytes, where a string built
      // from the pointer alone would end.
      res.set_content(std::string(kBinary, sizeof kBinary), "application/octet-stream");
    });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("nope", "text/plain");
    });
    // Waits at most 500 x 10 ms = 5 s, far beyond the 200 ms allowed by SlowAnswerTimesOut.
    server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      // Sleeps past the client's time-out, but lets the server stop promptly at teardown.
      for (int i = 0; i < 500 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      res.set_content("late", "text/plain");
    });
    // The body is handed over whole, so its length goes out in the headers and a client can know
    // the size before the first byte of the body.
    server_.Get(R"(/sized/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "text/plain");
    });
    // No Content-Length: the size is only known as the body arrives.
    server_.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const size_t total = std::stoul(req.matches[1]);
      // Called again and again with the number of bytes sent so far. For a total of 1000 it writes
      // 256, 256, 256 and 232 bytes, then sees offset 1000 and ends the body.
      res.set_chunked_content_provider("text/plain", [total](size_t offset, httplib::DataSink& sink) {
        if (offset >= total) {
          sink.done();
          return true;
        }
        const std::string part(std::min<size_t>(256, total - offset), 'y');
        sink.write(part.data(), part.size());
        return true;
      });
    });
    server_.Get("/loop", [this](const httplib::Request&, httplib::Response& res) {
      ++loop_hits_;
      res.set_redirect("/loop");
    });
    server_.Get("/hop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text"); });
    // The query value arrives here already unescaped, so the tests have to escape the target they
    // pass in.
    server_.Get("/redirect", [](const httplib::Request& req, httplib::Response& res) {
      res.set_redirect(req.get_param_value("to"));
    });

    // Binding happens on the test thread, before the server thread starts, so port_ is known and
    // fixed before any test builds a URL from it.
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Waits up to about 1 s for the listening loop, so that no test sends a request, or stops the
    // server, before it runs.
    for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(server_.is_running());
  }

  void TearDown() override {
    // Set before stop(), because the server waits for its handlers to return: /slow would
    // otherwise hold up the join for the rest of its 5 s.
    stopping_ = true;
    server_.stop();
    // TearDown also runs when SetUp fails, and if the bind failed there is no thread to join.
    if (thread_.joinable()) thread_.join();
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // Polls as the frame loop would, with a bound so a hung request fails the test instead of hanging it.
  static void drive(CurlWebClient& client, const WebRequest& request) {
    // At least 2000 x 5 ms = 10 s of waiting before giving up. The sleep is skipped once the
    // request is done. A failed assertion here leaves only this function, so the calling test goes
    // on to its own checks.
    for (int i = 0; i < 2000 && !request.is_done(); ++i) {
      client.poll();
      if (!request.is_done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(request.is_done()) << request.url();
  }

  // Written as a list of characters and not as a string literal, so no terminator is added and
  // sizeof is exactly the ten bytes served and compared.
  static constexpr char kBinary[] = {'\0', '\x01', '\xff', '\0', 'T', '\x80', '\0', '\n', '\r', '\0'};

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> loop_hits_{0};
  platform::EventLog events_;
};

TEST_F(WebTest, TextArrivesAndIsRecorded) {
  CurlWebClient client({}, &events_);
  auto req = client.get(url("/text"));
  // get() only starts the transfer. Completion is delivered by poll(), so the request is still
  // open here however fast the local server answers.
  EXPECT_FALSE(req->is_done());
  EXPECT_EQ(client.in_flight(), 1u);
  drive(client, *req);

  EXPECT_TRUE(req->is_success()) << req->error();
  EXPECT_EQ(req->status(), 200);
  EXPECT_EQ(req->text(), "hello torvane");
  EXPECT_EQ(client.in_flight(), 0u);

  ASSERT_EQ(events_.count("web request started"), 1u);
  EXPECT_EQ(events_.of_kind("web request started")[0].fields["url"], url("/text"));
  const auto finished = events_.of_kind("web request finished");
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].fields["url"], url("/text"));
  EXPECT_EQ(finished[0].fields["status"], 200);
  EXPECT_EQ(finished[0].fields["error"], "");
  // "hello torvane" is 5 + 1 + 7 = 13 bytes.
  EXPECT_EQ(finished[0].fields["bytes"], 13);
}

TEST_F(WebTest, BinaryBodyKeepsEveryByte) {
  CurlWebClient client;
  auto req = client.get(url("/bytes"));
  drive(client, *req);
  ASSERT_TRUE(req->is_success()) << req->error();
  EXPECT_EQ(req->bytes(), std::vector<uint8_t>(kBinary, kBinary + sizeof kBinary));
}

TEST_F(WebTest, SeveralRequestsRunTogether) {
  CurlWebClient client;
  auto a = client.get(url("/text"));
  auto b = client.get(url("/bytes"));
  auto c = client.get(url("/hop"));
  EXPECT_EQ(client.in_flight(), 3u);
  // wait_all does the polling itself, with a 5000 ms bound, so drive is not needed. The three
  // requests were all in flight before it began.
  client.wait_all(5000);
  EXPECT_EQ(client.in_flight(), 0u);
  EXPECT_TRUE(a->is_success());
  EXPECT_EQ(b->bytes().size(), sizeof kBinary);
  EXPECT_TRUE(c->is_success()) << c->error();
  EXPECT_EQ(c->text(), "hello torvane");  // followed the redirect
}

TEST_F(WebTest, NotFoundKeepsStatusAndBody) {
  CurlWebClient client;
  // The transfer itself works, so status and body are kept for the caller; it is the 404 that
  // makes the request unsuccessful and supplies the error text.
  auto req = client.get(url("/missing"));
  drive(client, *req);
  EXPECT_FALSE(req->is_success());
  EXPECT_EQ(req->status(), 404);
  EXPECT_EQ(req->error(), "HTTP 404");
  EXPECT_EQ(req->text(), "nope");
}

TEST_F(WebTest, RefusedConnectionFails) {
  // Holding the port for the whole test keeps another process from taking it and answering.
  LocalSocket closed(false);  // bound but not listening: connecting is refused
  CurlWebClient client;
  auto req = client.get("http://127.0.0.1:" + std::to_string(closed.port) + "/");
  drive(client, *req);
  EXPECT_FALSE(req->is_success());
  // Status 0 means that no HTTP answer arrived, unlike the 404 case, where the server did reply.
  EXPECT_EQ(req->status(), 0);
  EXPECT_FALSE(req->error().empty());
}

TEST_F(WebTest, SlowAnswerTimesOut) {
  WebLimits limits;
  limits.total_timeout_ms = 200;
  CurlWebClient client(limits);
  auto req = client.get(url("/slow"));
  drive(client, *req);
  EXPECT_FALSE(req->is_success());
  EXPECT_FALSE(req->error().empty());
  EXPECT_TRUE(req->bytes().empty());
}

struct BodySizeCase {
  const char* route;
  size_t size;
  bool fits;
};

// Lets the test framework print a case as, say, "/sized/1000" in its messages instead of raw
// bytes. It has to stay in the namespace of BodySizeCase to be found.
std::ostream& operator<<(std::ostream& os, const BodySizeCase& c) {
  return os << c.route << c.size;
}

// Uses WithParamInterface because WebTest already derives from Test; TestWithParam would bring in
// a second Test base.
class WebBodyLimitTest : public WebTest, public ::testing::WithParamInterface<BodySizeCase> {};

TEST_P(WebBodyLimitTest, BodyPastTheLimitFailsWithoutPartialResult) {
  const auto& c = GetParam();
  WebLimits limits;
  // The limit is inclusive: a body of 1000 bytes is accepted and one of 1001 is refused.
  limits.max_body_bytes = 1000;
  CurlWebClient client(limits);
  auto req = client.get(url(std::string(c.route) + std::to_string(c.size)));
  drive(client, *req);
  if (c.fits) {
    EXPECT_TRUE(req->is_success()) << req->error();
    EXPECT_EQ(req->bytes().size(), c.size);
  } else {
    EXPECT_FALSE(req->is_success());
    EXPECT_EQ(req->error(), "body larger than 1000 bytes");
    // Bytes received before the limit was passed are dropped, so a caller never sees a cut-off
    // body. The chunked case of 5000 is the one where the size is not announced beforehand.
    EXPECT_TRUE(req->bytes().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(WebSizes, WebBodyLimitTest,
                         ::testing::Values(BodySizeCase{"/sized/", 1000, true}, BodySizeCase{"/sized/", 1001, false},
                                           BodySizeCase{"/sized/", 200000, false},
                                           BodySizeCase{"/chunked/", 1000, true},
                                           BodySizeCase{"/chunked/", 5000, false}),
                         [](const auto& info) {
                           // Test names may not contain slashes, so the route is mapped to a word:
                           // "/sized/" with 1001 becomes "Sized1001Refused".
                           const BodySizeCase& c = info.param;
                           return std::string(std::string(c.route) == "/chunked/" ? "Chunked" : "Sized") +
                                  std::to_string(c.size) + (c.fits ? "Fits" : "Refused");
                         });

TEST_F(WebTest, RedirectLoopStopsAfterMaxRedirects) {
  WebLimits limits;
  limits.max_redirects = 3;
  CurlWebClient client(limits);
  // Each answer of /loop redirects to itself, so only the client's own limit can end this request;
  // the counter shows how often it really asked.
  auto req = client.get(url("/loop"));
  drive(client, *req);
  EXPECT_FALSE(req->is_success());
  EXPECT_FALSE(req->error().empty());
  EXPECT_EQ(loop_hits_.load(), 4);  // the first request and three redirects
}

class WebRedirectTest : public WebTest, public ::testing::WithParamInterface<std::string> {};

// curl by itself follows redirects to ftp; only http and https may be followed.
TEST_P(WebRedirectTest, RedirectToOtherSchemeIsRefused) {
  LocalSocket listener(true);
  std::string target = GetParam();
  // Puts the listener's port into targets that have the placeholder; the file target has none and
  // is used unchanged.
  if (const auto at = target.find("PORT"); at != std::string::npos)
    target.replace(at, 4, std::to_string(listener.port));
  CurlWebClient client;
  // Escaped as a component so that the colons and slashes of the target stay inside one query
  // value, which the handler sends back as the redirect location.
  auto req = client.get(url("/redirect?to=" + platform::url_escape_component(target)));
  drive(client, *req);
  EXPECT_FALSE(req->is_success());
  EXPECT_FALSE(req->error().empty());
  // The local file named by the first target normally has an entry starting with "root:", so
  // finding that text would mean the file had been read.
  EXPECT_EQ(req->text().find("root:"), std::string::npos);
  // Asked only after the request is done: a connection made while following the redirect would be
  // waiting in the queue by now.
  EXPECT_FALSE(listener.has_connection());
}

INSTANTIATE_TEST_SUITE_P(WebRedirects, WebRedirectTest,
                         ::testing::Values("file:///etc/passwd", "ftp://127.0.0.1:PORT/x",
                                           "dict://127.0.0.1:PORT/d:x"));

TEST_F(WebTest, OfflineRequestsFail) {
  CurlWebClient client({}, &events_);
  client.set_offline(true);
  auto req = client.get(url("/text"));
  client.poll();
  ASSERT_TRUE(req->is_done());
  EXPECT_EQ(req->error(), "offline");
  // Exactly one finished event: the poll after the failure does not report the request a second
  // time.
  EXPECT_EQ(events_.count("web request finished"), 1u);

  // Going online again applies to the same client, with no need to build a new one.
  client.set_offline(false);
  auto again = client.get(url("/text"));
  drive(client, *again);
  EXPECT_TRUE(again->is_success());
}

// Without libcurl, or with a library that is not it, the game goes on: every request fails with
// the reason on the next poll, as a transfer that could not be set up does.
TEST_F(WebTest, UnloadableLibraryFailsEveryRequestWithTheReason) {
  struct Case {
    const char* file;
    const char* reason;
  };
  // The two cases fail at different steps: the first file cannot be opened at all, while the
  // second loads but lacks the first function looked up.
  const Case cases[] = {{"/nonexistent/libcurl.so.4", "could not be loaded: "},
                        {"libm.so.6", "has no curl_global_init: "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    platform::EventLog events;
    CurlWebClient client({}, &events, c.file);
    const auto first = client.get(url("/text"));
    // A second request shows that the reason is kept for later requests and not given to the first
    // one alone.
    const auto second = client.get(url("/text"));
    client.poll();
    for (const auto& req : {first, second}) {
      ASSERT_TRUE(req->is_done());
      EXPECT_EQ(req->status(), 0);
      // rfind with position 0 can match only at the start, so this is a prefix check. The text
      // after the prefix differs between systems and is only printed on failure.
      EXPECT_EQ(req->error().rfind(std::string(c.file) + " " + c.reason, 0), 0u) << req->error();
    }
    const auto finished = events.of_kind("web request finished");
    ASSERT_EQ(finished.size(), 2u);
    // Finished events follow the order of the requests, so index 1 belongs to the second one.
    EXPECT_EQ(finished[1].fields["error"], second->error());
    EXPECT_EQ(client.in_flight(), 0u);
  }
}

// Derives from the plain parameter base and not from WebTest, since no request should get as far
// as a server.
class WebSchemeTest : public ::testing::TestWithParam<std::string> {};

TEST_P(WebSchemeTest, OtherSchemesFailOnNextPollWithoutNetwork) {
  // Listens on the port that the targets name, so an attempt to connect would succeed and be
  // noticed.
  LocalSocket listener(true);
  std::string target = GetParam();
  if (const auto at = target.find("PORT"); at != std::string::npos)
    target.replace(at, 4, std::to_string(listener.port));

  platform::EventLog events;
  CurlWebClient client({}, &events);
  auto req = client.get(target);
  EXPECT_FALSE(req->is_done());
  client.poll();
  ASSERT_TRUE(req->is_done());
  EXPECT_FALSE(req->is_success());
  EXPECT_EQ(req->status(), 0);
  EXPECT_FALSE(req->error().empty());
  EXPECT_TRUE(req->bytes().empty());
  EXPECT_EQ(events.count("web request finished"), 1u);
  // Extra polls give a transfer started by mistake the chance to connect before the listener is
  // asked.
  for (int i = 0; i < 5; ++i) client.poll();
  EXPECT_FALSE(listener.has_connection());
}

INSTANTIATE_TEST_SUITE_P(WebRefused, WebSchemeTest,
                         ::testing::Values("file:///etc/passwd", "FILE:///etc/passwd", "ftp://127.0.0.1:PORT/x",
                                           "gopher://127.0.0.1:PORT/", "dict://127.0.0.1:PORT/d:x",
                                           "127.0.0.1:PORT/no-scheme", "", "httpx://127.0.0.1:PORT/"));

struct EscapeCase {
  // A std::string and not a char pointer, because one case starts with a zero byte and passes its
  // length of 3 explicitly.
  std::string text;
  std::string form;       // url_escape
  std::string component;  // url_escape_component
};

class UrlEscapeTest : public ::testing::TestWithParam<EscapeCase> {};

// The two forms differ only in the space, "+" against "%20". Both work byte by byte with
// lower-case hex, so the two UTF-8 bytes of "é" become "%c3%a9", and bytes that are not valid
// UTF-8 are escaped just the same.
TEST_P(UrlEscapeTest, MatchesTable) {
  EXPECT_EQ(platform::url_escape(GetParam().text), GetParam().form);
  EXPECT_EQ(platform::url_escape_component(GetParam().text), GetParam().component);
}

INSTANTIATE_TEST_SUITE_P(UrlEscapeCases, UrlEscapeTest,
                         ::testing::Values(EscapeCase{"Café Racer", "Caf%c3%a9+Racer", "Caf%c3%a9%20Racer"},
                                           EscapeCase{":", "%3a", "%3a"}, EscapeCase{"", "", ""},
                                           EscapeCase{"AZaz09-_.*", "AZaz09-_.*", "AZaz09-_.*"},
                                           EscapeCase{"~!'()", "%7e%21%27%28%29", "%7e%21%27%28%29"},
                                           EscapeCase{"a=b&c/d?e#f", "a%3db%26c%2fd%3fe%23f", "a%3db%26c%2fd%3fe%23f"},
                                           EscapeCase{"+% ", "%2b%25+", "%2b%25%20"},
                                           EscapeCase{std::string("\0\n\x7f", 3), "%00%0a%7f", "%00%0a%7f"},
                                           EscapeCase{"\xff\xfe", "%ff%fe", "%ff%fe"}));

}  // namespace
