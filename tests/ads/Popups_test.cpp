// Native popups of the screens and the offline panel.
#include <gtest/gtest.h>

#include "AdsFixture.h"
#include "ads/PopupView.h"
#include "platform/standins/native_popup.h"
#include "platform/ui/ui.h"

namespace {

constexpr const char* kScreen = R"({"objects": [{"name": "Screen", "components": [{"type": "PopupView"}]}]})";

class Popups : public AdsTest {
 protected:
  // The three settings are the parts from which the expected store addresses are put together. The
  // static flag must be reset here because the once-per-run offline message would otherwise depend
  // on which test ran before.
  void SetUp() override {
    PopupView::internet = true;  // a new run
    auto& s = engine.service<platform::Settings>();
    s.set("app.identifier", "com.example.game");
    s.set("store.google_play_details", "https://play.example/details");
    s.set("store.amazon_app_link", "https://amazon.example/dl?p=");
  }
  platform::NativePopup& popups() { return engine.service<platform::NativePopup>(); }
  // Gives the title of the newest open popup. The word "none" stands for an empty stack, so back()
  // is not called on an empty list.
  std::string Top() { return popups().is_open() ? popups().open_popups().back().title : "none"; }
  bool Logged(const std::string& line) {
    for (const auto& l : engine.log().lines())
      if (l.text == line) return true;
    return false;
  }
};

struct RateCase {
  // Both values are written to the store before the scene loads, under the keys POP and MGRU.
  int pop, mgru;
  bool shown;
};

class RatePopup : public Popups, public ::testing::WithParamInterface<RateCase> {};

TEST_P(RatePopup, OfferedTwoSecondsInOnlyAfterTheMenuWasLeftAndNotInANeutralBuild) {
  store().set_int("POP", GetParam().pop);
  store().set_int("MGRU", GetParam().mgru);
  LoadScene(kScreen);
  AddAnalytics();
  // 1.9 s is just short of the two-second delay, and the next 0.2 s brings the total to 2.1 s,
  // just past it. Checking on both sides catches a popup that comes early as well as one that
  // never comes.
  Seconds(1.9);
  EXPECT_EQ(Top(), "none");
  Seconds(0.2);
  EXPECT_EQ(Top(), GetParam().shown ? "Like this game?" : "none");
  // The screen report must come with the popup and only then, so the cases without a popup also
  // expect an empty list.
  EXPECT_EQ(Screens(), GetParam().shown ? std::vector<std::string>{"RUR"} : std::vector<std::string>{});
}

// All four combinations are listed: only POP 1 with MGRU 0 brings the popup up.
INSTANTIATE_TEST_SUITE_P(Popups, RatePopup,
                         ::testing::Values(RateCase{0, 0, false}, RateCase{1, 0, true}, RateCase{1, 1, false},
                                           RateCase{0, 1, false}));

struct AnswerCase {
  int amazon;
  const char* label;
  const char* url;  // opened by the plugin, "" for none
  const char* line;
};

class RateAnswer : public Popups, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(RateAnswer, ThePluginOpensTheStorePageOnlyOnRateNow) {
  const AnswerCase& c = GetParam();
  store().set_int("AmazonAds", c.amazon);
  LoadScene(kScreen);
  engine.find("Screen")->get_component<PopupView>()->OnRatePopUp();
  // The text is checked before answer(), because answering takes the popup off the stack.
  const platform::Popup& p = popups().open_popups().back();
  EXPECT_EQ(p.message, "Please take a moment to rate it. Thanks for your support!");
  ASSERT_TRUE(popups().answer(c.label));
  // An empty url in the table means that no address may be opened at all, so it is compared with
  // an empty list and not with a list holding "".
  EXPECT_EQ(OpenedUrls(), *c.url ? std::vector<std::string>{c.url} : std::vector<std::string>{});
  EXPECT_TRUE(Logged(c.line)) << c.line;
  EXPECT_FALSE(popups().answer(""));  // the decline button has no label, so it is not drawn
}

// The two stores join the identifier differently: the Google address gains "?id=" before
// com.example.game, while the Amazon link already ends in "?p=" and takes the identifier directly.
INSTANTIATE_TEST_SUITE_P(Popups, RateAnswer,
                         ::testing::Values(AnswerCase{0, "Rate Now", "https://play.example/details?id=com.example.game",
                                                      "Rate Button pressed"},
                                           AnswerCase{1, "Rate Now", "https://amazon.example/dl?p=com.example.game",
                                                      "Rate Button pressed"},
                                           AnswerCase{0, "Later", "", "Remind Button pressed"}));

TEST_F(Popups, DialogOpensTheCompanyPageOnYes) {
  engine.service<platform::Settings>().set("popup.dialog_url", "https://company.example/");
  LoadScene(kScreen);
  auto* view = engine.find("Screen")->get_component<PopupView>();
  view->OnDialogPopUp();
  EXPECT_EQ(Top(), "Quillmark");
  EXPECT_EQ(popups().open_popups().back().message, "Do you wants to know about Quillmark");
  ASSERT_TRUE(popups().answer("No"));
  EXPECT_TRUE(Logged("No button pressed"));
  EXPECT_TRUE(OpenedUrls().empty());
  // The first dialog was closed by its answer, so it has to be opened again before "Yes" can be
  // tried.
  view->OnDialogPopUp();
  ASSERT_TRUE(popups().answer("Yes"));
  EXPECT_TRUE(Logged("Yes button pressed"));
  EXPECT_EQ(OpenedUrls(), std::vector<std::string>{"https://company.example/"});
}

TEST_F(Popups, OfflineMessageOncePerRun) {
  engine.device().set_reachable(false);
  LoadScene(kScreen);
  Frames(1);
  EXPECT_EQ(Top(), "No Internet!");
  EXPECT_EQ(popups().open_popups().back().message, "Please connect to internet and try again.");
  ASSERT_TRUE(popups().answer("Retry"));
  EXPECT_TRUE(Logged("Ok button Clicked"));
  // Neither a second screen nor coming back online brings it back.
  LoadScene(kScreen, "Second");
  // Going online and then offline again makes a fresh loss of connection, which would raise the
  // message a second time if the view watched only for the change.
  engine.device().set_reachable(true);
  Frames(2);
  engine.device().set_reachable(false);
  Frames(2);
  EXPECT_EQ(Top(), "none");
}

// A closed screen's handlers are gone, so an answer arriving later reaches no dead behaviour.
TEST_F(Popups, ClosedScreenNoLongerHearsAnswers) {
  LoadScene(kScreen);
  engine.find("Screen")->get_component<PopupView>()->OnMessagePopUp();
  LoadScene(R"({"objects": []})", "Other");
  // The popup itself is still open at this point; only its handler went with the screen. That is
  // why the answer below succeeds and yet logs nothing.
  EXPECT_EQ(popups().handler_count(platform::PopupKind::Message), 0u);
  ASSERT_TRUE(popups().answer("Retry"));
  EXPECT_FALSE(Logged("Ok button Clicked"));
}

TEST_F(Popups, OfflinePanelFollowsReachabilityFrameByFrame) {
  LoadScene(
      R"({"objects": [{"name": "Checker", "components": [{"type": "InternetChecker", "internetCheckerPanel": "Checker/Panel"}],
    "children": [{"name": "Panel", "active": false, "components": [{"type": "Button", "onClick": [
      {"target": "Checker", "type": "InternetChecker", "op": "ExitGame"}]}]}]}]})");
  Frames(1);
  // The panel starts inactive, so the first step has to show it, the second hide it and the third
  // show it again. One frame after each change must be enough.
  for (bool reachable : {false, true, false}) {
    engine.device().set_reachable(reachable);
    Frames(1);
    EXPECT_EQ(Active("Checker/Panel"), !reachable);
  }
  // The loop ended offline, so the panel and its button are active when the click arrives. The
  // click reaches InternetChecker through the ExitGame entry of the scene's onClick list.
  ASSERT_TRUE(engine.find("Checker/Panel")->get_component<platform::Button>()->click());
  EXPECT_TRUE(engine.device().quit_requested());
}

}  // namespace
