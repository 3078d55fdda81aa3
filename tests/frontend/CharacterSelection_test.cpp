// Character selection: buying the second mechanic, the shop state of the mechanic on show, and
// the confirmed choice carried into the gameplay scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "FrontendFixture.h"
#include "platform/assets/mesh_primitive.h"
#include "platform/assets/mesh_renderer.h"
#include "platform/ui/ui.h"
#include "shared/SettingsKeys.h"

namespace {

class CharacterScreen : public FrontendTest {
 protected:
  // Presses the change button once and runs a frame, so price and buttons can be read when it
  // returns. It relies on the first mechanic being on show, as it is right after Open(), and does
  // not check which one came up.
  void ShowSecond() {
    Click("Canvas/ChangeButton");
    engine.step(kFrame);  // the shop state follows on the next frame
  }
};

// One purchase attempt. A refused purchase must leave the money alone, so balance_after equals
// balance wherever bought is false.
struct PurchaseCase {
  int balance;
  bool bought;
  int balance_after;
};

class CharacterPurchase : public CharacterScreen, public ::testing::WithParamInterface<PurchaseCase> {};

TEST_P(CharacterPurchase, BuysAtFiveHundredAndNotBelow) {
  const PurchaseCase& c = GetParam();
  // Stored before Open(), because the screen's first frame runs in there and the cash label is
  // checked straight after it.
  store().set_int(SettingsKeys::CurrentMoney, c.balance);
  Open("CharacterSelection");
  EXPECT_EQ(TextOf("Canvas/CashText"), std::to_string(c.balance));
  ShowSecond();
  Click("Canvas/PurchaseButton");
  // The key's presence is compared both ways: the store starts out without it, and a refused
  // purchase must leave it absent.
  EXPECT_EQ(store().has_key(SettingsKeys::Character2), c.bought);
  if (c.bought) {
    EXPECT_EQ(store().get_string(SettingsKeys::Character2), "Purchased");
  }
  // No frame runs between the press and these checks, so the click itself has to update the stored
  // balance and the label.
  EXPECT_EQ(store().get_int(SettingsKeys::CurrentMoney), c.balance_after);
  EXPECT_EQ(TextOf("Canvas/CashText"), std::to_string(c.balance_after));
  EXPECT_EQ(Shown("Canvas/PurchaseSuccessPanel"), c.bought);
  EXPECT_EQ(Shown("Canvas/PurchaseFailedPanel"), !c.bought);
  // Whichever panel opened, the player can close it.
  const std::string panel = c.bought ? "Canvas/PurchaseSuccessPanel" : "Canvas/PurchaseFailedPanel";
  Click(panel + "/CloseButton");
  EXPECT_FALSE(Shown(panel));
}

// 500 and 499 sit on the two sides of the price: 500 - 500 leaves 0, while 499 is refused and
// stays 499. 1250 - 500 = 750 shows that the price is subtracted, not the balance emptied.
INSTANTIATE_TEST_SUITE_P(CharacterSelection, CharacterPurchase,
                         ::testing::Values(PurchaseCase{500, true, 0}, PurchaseCase{499, false, 499},
                                           PurchaseCase{0, false, 0}, PurchaseCase{1250, true, 750}));

TEST_F(CharacterScreen, TheUnownedMechanicCannotBeConfirmedUntilBought) {
  // Enough for the 500$ price, so the purchase in the second half goes through.
  store().set_int(SettingsKeys::CurrentMoney, 650);
  Open("CharacterSelection");
  EXPECT_TRUE(Shown("Canvas/SelectButton"));
  EXPECT_EQ(TextOf("Canvas/PriceText"), "0$");

  ShowSecond();
  EXPECT_TRUE(Shown("Characters/Mechanic2"));
  EXPECT_FALSE(Shown("Characters/Mechanic1"));
  EXPECT_FALSE(Shown("Canvas/SelectButton"));
  EXPECT_TRUE(Shown("Canvas/PurchaseButton"));
  EXPECT_EQ(TextOf("Canvas/PriceText"), "500$");
  // Calls click() directly, since the fixture's Click() fails the test when a button refuses, and
  // refusal is the expected result here.
  EXPECT_FALSE(Get<platform::Button>("Canvas/SelectButton")->click()) << "a hidden select does nothing";

  Click("Canvas/PurchaseButton");
  // The purchase changes the shop state on the next frame too; without this step the buttons could
  // still show the mechanic as unowned.
  engine.step(kFrame);
  EXPECT_TRUE(Shown("Canvas/SelectButton"));
  EXPECT_FALSE(Shown("Canvas/PurchaseButton"));
  EXPECT_EQ(TextOf("Canvas/PriceText"), "0$");
}

TEST_F(CharacterScreen, AlwaysOpensOnTheFirstMechanic) {
  // The second mechanic is stored as both chosen and owned, so opening on the first cannot be put
  // down to a missing choice or a missing purchase.
  store().set_int(SettingsKeys::CurrentCharacter, 1);
  store().set_string(SettingsKeys::Character2, "Purchased");
  Open("CharacterSelection");
  EXPECT_TRUE(Shown("Characters/Mechanic1"));
  EXPECT_FALSE(Shown("Characters/Mechanic2"));
}

struct ConfirmCase {
  bool second;
};

class CharacterConfirm : public CharacterScreen, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(CharacterConfirm, StoresTheMechanicOnShowAndLoadsTheGameplayScene) {
  // Owned from the start, because the select button is hidden for an unowned second mechanic and
  // Click() would then fail.
  store().set_string(SettingsKeys::Character2, "Purchased");
  Open("CharacterSelection");
  if (GetParam().second) ShowSecond();
  engine.set_time_scale(0);  // as left by a paused or finished level
  Click("Canvas/SelectButton");
  EXPECT_EQ(store().get_int(SettingsKeys::CurrentCharacter), GetParam().second ? 1 : 0);
  // Read before another frame runs, so the press itself has to set game time going again.
  EXPECT_EQ(engine.time_scale(), 1.0f);
  EXPECT_TRUE(Shown("Canvas/Loading"));
  EXPECT_TRUE(RunUntilScene("MainGamePlay"));
}

INSTANTIATE_TEST_SUITE_P(CharacterSelection, CharacterConfirm,
                         ::testing::Values(ConfirmCase{false}, ConfirmCase{true}));

}  // namespace

// The mechanic on show is the one that walks the level: the same parts in the same colours.
TEST_F(CharacterScreen, ShowsEachMechanicAsTheLevelDrawsIt) {
  // Flattens a mechanic into one comparable string: shape and colour of the body, head and cap,
  // then the skinned model if it has one. A part without a mesh ends the string early with
  // "missing part".
  auto look = [](platform::SceneObject* o) {
    std::string out;
    for (platform::SceneObject* p : {o, o->find_child("Head"), o->find_child("Cap")}) {
      const auto* m = p ? p->get_component<platform::MeshPrimitive>() : nullptr;
      if (!m) return out + "missing part";
      out += m->shape + " " + std::to_string(m->color.r) + "," + std::to_string(m->color.g) + "," +
             std::to_string(m->color.b) + "; ";
    }
    if (const auto* r = o->get_component<platform::SkinnedMeshRenderer>()) out += r->model;
    return out;
  };
  Open("CharacterSelection");
  // Turned into strings now, because opening the level replaces this scene and its objects.
  const std::string shown[2] = {look(Obj("Characters/Mechanic1")), look(Obj("Characters/Mechanic2"))};
  Open("MainGamePlay");
  EXPECT_EQ(shown[0], look(Obj("Player/Mechanic1")));
  EXPECT_EQ(shown[1], look(Obj("Player/Mechanic2")));
}

// The mechanic on show stands idle on a stand that keeps turning, whichever one is shown; in
// the screen's own time, not frozen.
TEST_F(CharacterScreen, TheMechanicOnShowIdlesAndTurns) {
  Open("CharacterSelection");
  for (int shown = 0; shown < 2; ++shown) {
    if (shown == 1) ShowSecond();
    platform::SceneObject* m = Obj(shown == 0 ? "Characters/Mechanic1" : "Characters/Mechanic2");
    auto* body = m->get_component<platform::SkinnedMeshRenderer>();
    ASSERT_NE(body, nullptr);
    const platform::Vec3 facing = m->forward();
    Seconds(1.5);
    body->node_matrices(engine.time());
    EXPECT_EQ(body->current_clip(), "Idle") << m->path();
    // The angle between the old and new heading on the ground is the arc cosine of their x/z dot
    // product. Rounding can push that product just past 1, where acos gives NaN, hence the clamp.
    const float turned = std::acos(std::clamp(facing.x * m->forward().x + facing.z * m->forward().z, -1.0f, 1.0f));
    // 57.3 turns radians into degrees, so the heading must differ by more than about 0.26 radians
    // after the 1.5 seconds.
    EXPECT_GT(turned * 57.3f, 15.0f) << m->path() << " should have turned on its stand";
  }
}
