// The checklist asset: default item, list operations, the file format and the credential check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/settings.h"
#include "presentation/ToDoList.h"

namespace {

using State = ToDoList::TextObject::State;

// Starts from a default-constructed list, which holds no items, rather than from Create(), which
// already holds one. Item ids in the tests therefore match positions in the initializer. Each pass
// relies on CreateNewText appending at the back, since the state and text are then written over
// that last item.
ToDoList list_of(std::vector<std::pair<State, std::string>> items) {
  ToDoList list;
  for (auto& [state, text] : items) {
    list.CreateNewText();
    list.textList.back().state = state;
    list.textList.back().s = text;
  }
  return list;
}

std::vector<std::string> texts(const ToDoList& list) {
  std::vector<std::string> out;
  for (auto& t : list.textList) out.push_back(t.s);
  return out;
}

TEST(ToDoList, FreshOrEmptiedListHoldsOneDefaultItem) {
  std::string error;
  // A missing key and an empty array must both end in the same single default item.
  for (const char* doc : {"{}", R"({"textList": []})"}) {
    SCOPED_TRACE(doc);
    auto list = ToDoList::from_json(nlohmann::json::parse(doc), error);
    ASSERT_TRUE(list) << error;
    ASSERT_EQ(list->textList.size(), 1u);
    EXPECT_EQ(list->title, "DevOps Ads To Do List");
    EXPECT_EQ(list->textList[0].s, "empty content item");
    EXPECT_EQ(list->textList[0].state, State::UnChecked);
    EXPECT_TRUE(list->textList[0].show);
    EXPECT_FALSE(list->textList[0].deleteQuestion);
  }
  EXPECT_EQ(ToDoList::Create().textList.size(), 1u);
}

TEST(ToDoList, SortPutsUncheckedFirstKeepingOrder) {
  // B and D (ids 1 and 3) move ahead of A and C (ids 0 and 2). Two items per group are needed to
  // show that order inside a group survives; one of each would pass with an unstable sort too.
  ToDoList list = list_of({{State::Done, "A"}, {State::UnChecked, "B"}, {State::Done, "C"}, {State::UnChecked, "D"}});
  list.SortText();
  EXPECT_EQ(texts(list), (std::vector<std::string>{"B", "D", "A", "C"}));
}

TEST(ToDoList, AllDoneAndResetAll) {
  ToDoList list = list_of({{State::Done, "A"}, {State::Done, "B"}});
  EXPECT_TRUE(list.AllDone());
  list.ResetAll();
  EXPECT_FALSE(list.AllDone());
  EXPECT_TRUE(ToDoList().AllDone()) << "an empty list has nothing unchecked";
}

TEST(ToDoList, IdsOutsideTheListChangeNothing) {
  const ToDoList original = list_of({{State::UnChecked, "A"}, {State::Done, "B"}});
  // The member pointer lets operations with the same signature share one loop, and the label tells
  // which row failed.
  struct Case {
    const char* what;
    void (ToDoList::*op)(int);
    int id;
  };
  // With two items the valid ids are 0 and 1. MoveUp 0 and MoveDown 1 name real items, but these
  // have no neighbour to swap with on that side.
  const Case cases[] = {
      {"RequestDelete -1", &ToDoList::RequestDelete, -1},
      {"RequestDelete 2", &ToDoList::RequestDelete, 2},
      {"DeleteText -1", &ToDoList::DeleteText, -1},
      {"DeleteText 2", &ToDoList::DeleteText, 2},
      {"MoveUp 0", &ToDoList::MoveUp, 0},
      {"MoveUp 5", &ToDoList::MoveUp, 5},
      {"MoveDown 1", &ToDoList::MoveDown, 1},
      {"MoveDown -1", &ToDoList::MoveDown, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy per row keeps a change made by one operation from affecting the next row.
    ToDoList list = original;
    (list.*c.op)(c.id);
    EXPECT_EQ(list.to_json(), original.to_json());
  }
}

TEST(ToDoList, MoveDeleteAndReload) {
  ToDoList list = list_of({{State::UnChecked, "A"}, {State::UnChecked, "B"}, {State::UnChecked, "C"}});
  // A B C becomes B A C after moving id 0 down, then B C A after moving id 2 up. Ids are
  // positions, so the second call acts on C, not on the item moved before.
  list.MoveDown(0);
  list.MoveUp(2);
  EXPECT_EQ(texts(list), (std::vector<std::string>{"B", "C", "A"}));
  // Deletion takes two steps: the request only flags C and leaves it in place, and DeleteText then
  // removes it.
  list.RequestDelete(1);
  EXPECT_TRUE(list.textList[1].deleteQuestion);
  list.DeleteText(1);
  EXPECT_EQ(texts(list), (std::vector<std::string>{"B", "A"}));

  ToDoList one = list_of({{State::Done, "only"}});
  // Deleting the last item leaves the list empty in memory; the default item appears only when the
  // saved form is read back.
  one.DeleteText(0);
  EXPECT_TRUE(one.textList.empty());
  std::string error;
  auto reloaded = ToDoList::from_json(one.to_json(), error);
  ASSERT_TRUE(reloaded) << error;
  EXPECT_EQ(texts(*reloaded), (std::vector<std::string>{"empty content item"}));
}

TEST(ToDoList, FileKeepsItemsAndNoCredentials) {
  char tmpl[] = "/tmp/torvane-todo-XXXXXX";
  // mkdtemp writes the generated name into its argument, so tmpl has to be a writable array and
  // holds the real directory path from here on.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string path = std::string(tmpl) + "/list.json";
  ToDoList list = list_of({{State::Done, "A"}, {State::UnChecked, "B"}});
  // Credentials are filled in before saving so that the searches below could find a leak, of
  // either the plain password or its hash.
  list.login = true;
  list.loginData = {"ops", ToDoList::hash_password("s3cret")};
  std::string error;
  ASSERT_TRUE(list.save_file(path, error)) << error;
  std::ifstream f(path);
  const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  EXPECT_EQ(text.find("argon2"), std::string::npos);

  auto loaded = ToDoList::load_file(path, error);
  ASSERT_TRUE(loaded) << error;
  EXPECT_EQ(loaded->to_json(), list.to_json());
  std::filesystem::remove_all(tmpl);
}

TEST(ToDoList, TextThatIsNotUtf8IsNotSavedAndTheFileStays) {
  char tmpl[] = "/tmp/torvane-todo-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string path = std::string(tmpl) + "/list.json";
  std::string error;
  // A good file is written first, so the refused save has existing content that it must leave
  // untouched.
  ASSERT_TRUE(list_of({{State::UnChecked, "A"}}).save_file(path, error)) << error;
  std::ifstream before_in(path);
  const std::string before((std::istreambuf_iterator<char>(before_in)), std::istreambuf_iterator<char>());

  // The byte 0xff never occurs in valid UTF-8, so the second item alone makes this save fail.
  EXPECT_FALSE(list_of({{State::UnChecked, "A"}, {State::UnChecked, "bad \xff"}}).save_file(path, error));
  EXPECT_NE(error.find("not valid UTF-8"), std::string::npos) << error;
  std::ifstream after_in(path);
  const std::string after((std::istreambuf_iterator<char>(after_in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(after, before);
  // A failed save must not leave a temporary file beside the target either.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  std::filesystem::remove_all(tmpl);
}

TEST(ToDoList, BrokenFileIsRefusedWithTheField) {
  std::string error;
  // The text is well-formed JSON, so the parser accepts it and the refusal comes from from_json
  // checking the state value. The error has to carry the item index as well as the field name.
  EXPECT_FALSE(ToDoList::from_json(nlohmann::json::parse(R"({"textList": [{"state": "Maybe"}]})"), error));
  EXPECT_NE(error.find("textList[0].state"), std::string::npos) << error;
}

TEST(ToDoList, CredentialCheckAgainstTheConfiguredHash) {
  platform::Settings settings;
  settings.set("todo.username", "ops");
  settings.set("todo.password_hash", ToDoList::hash_password("correct horse"));
  ToDoList list = ToDoList::Create();
  // This runs before apply_credentials, while the list has no configured user. Empty input must
  // not count as a match for empty stored credentials.
  EXPECT_FALSE(list.CheckLogin("", "")) << "nothing configured: nobody logs in";
  list.apply_credentials(settings);
  EXPECT_NE(list.loginData.PasswordHash, "correct horse");
  EXPECT_TRUE(list.CheckLogin("ops", "correct horse"));
  // Each refused pair differs from the accepted one in a single part: a trailing space, which must
  // not be trimmed, another user name, or an empty password.
  EXPECT_FALSE(list.CheckLogin("ops", "correct horse "));
  EXPECT_FALSE(list.CheckLogin("admin", "correct horse"));
  EXPECT_FALSE(list.CheckLogin("ops", ""));
}

}  // namespace
