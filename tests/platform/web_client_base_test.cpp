// The checks every web client gets from WebClientBase, on a client whose transfers are a list:
// what reaches the transport, what fails at once or on the next poll, and the events of each.
#include "platform/services/web_client_base.h"

#include <gtest/gtest.h>

#include "platform/core/event_log.h"

namespace {

using platform::WebRequest;

// Stands in for a transport: started requests wait in a list and nothing is sent, so a test can
// look at a request between its start and its answer.
class ListClient : public platform::WebClientBase {
 public:
  explicit ListClient(platform::EventLog* events) : WebClientBase(events) {}
  std::vector<std::shared_ptr<WebRequest>> started;
  size_t transfers_running() const override { return started.size(); }
  size_t transfers_unfinished() const override { return started.size(); }
  // Ends each listed request through the base's finish with status 200 and a two-byte body, then
  // empties the list so the running count drops to zero. On an empty list it does nothing, so the
  // scheme test can call it for refused URLs too.
  void answer_all() {
    for (auto& r : started) finish(*r, 200, {'o', 'k'}, "");
    started.clear();
  }

 private:
  // The list shares ownership, so a request stays alive until answered even when the caller drops
  // the returned pointer.
  void start(const std::shared_ptr<WebRequest>& request) override { started.push_back(request); }
  void collect() override {}
};

struct SchemeCase {
  std::string url;
  bool reaches_transport;
};

class WebClientBaseScheme : public ::testing::TestWithParam<SchemeCase> {};

TEST_P(WebClientBaseScheme, OnlyWebSchemesReachTheTransportOthersFailOnTheNextPoll) {
  platform::EventLog events;
  ListClient client(&events);
  auto request = client.get(GetParam().url);
  EXPECT_EQ(events.count("web request started"), 1u);
  EXPECT_FALSE(request->is_done());  // even a refused one completes where the game looks: on a poll
  // A refused request counts as in flight although the transport never got it; the base holds it
  // until the next poll.
  EXPECT_EQ(client.in_flight(), 1u);
  EXPECT_EQ(client.started.size(), GetParam().reaches_transport ? 1u : 0u);
  // The poll completes a refused request; an accepted one is still open after it, because collect
  // does nothing here, and needs answer_all.
  client.poll();
  client.answer_all();
  ASSERT_TRUE(request->is_done());
  EXPECT_EQ(request->is_success(), GetParam().reaches_transport);
  if (!GetParam().reaches_transport) {
    EXPECT_EQ(request->error(), "only http and https URLs are allowed");
  }
  EXPECT_EQ(events.count("web request finished"), 1u);
  EXPECT_EQ(client.in_flight(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Urls, WebClientBaseScheme,
                         ::testing::Values(SchemeCase{"http://127.0.0.1/x", true},
                                           SchemeCase{"HTTPS://example.com/", true},
                                           SchemeCase{"file:///etc/passwd", false}, SchemeCase{"ftp://host/x", false},
                                           SchemeCase{"javascript:alert(1)", false}, SchemeCase{"", false},
                                           SchemeCase{"httpx://host/", false}, SchemeCase{"host/no-scheme", false}));

TEST(WebClientBase, OfflineFailsAtOnceWithoutTheTransportAndOnlineAgainReachesIt) {
  platform::EventLog events;
  ListClient client(&events);
  client.set_offline(true);
  auto request = client.get("http://127.0.0.1/x");
  ASSERT_TRUE(request->is_done());
  EXPECT_EQ(request->error(), "offline");
  EXPECT_TRUE(client.started.empty());
  EXPECT_EQ(events.count("web request finished"), 1u);
  client.set_offline(false);
  client.get("http://127.0.0.1/x");
  EXPECT_EQ(client.started.size(), 1u);
}

TEST(WebClientBase, ARefusedRequestStillWaitingCompletesWhenTheClientGoes) {
  // Declared outside the block so that it outlives the client. No poll runs, so only the client's
  // destruction can complete the request.
  std::shared_ptr<WebRequest> request;
  {
    ListClient client(nullptr);
    request = client.get("file:///etc/passwd");
  }
  ASSERT_TRUE(request->is_done());
  EXPECT_FALSE(request->is_success());
}

}  // namespace
