// The advertising set-up checklist: list operations, the asset file and the credential check.
#include "presentation/ToDoList.h"

#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/core/engine.h"
#include "platform/core/settings.h"

namespace {

using State = ToDoList::TextObject::State;

// read_state accepts exactly these names, so change both together or saved lists will no longer
// load.
const char* state_name(State s) {
  return s == State::Done ? "Done" : "UnChecked";
}

// Takes the name or the integer 0 or 1; 2, 1.0 and true are all refused. On failure out is left as
// it was.
bool read_state(const nlohmann::json& j, State& out) {
  if (j.is_string()) {
    if (j != "UnChecked" && j != "Done") return false;
    out = j == "Done" ? State::Done : State::UnChecked;
    return true;
  }
  if (j.is_number_integer() && (j == 0 || j == 1)) {
    out = static_cast<State>(j.get<int>());
    return true;
  }
  return false;
}

// The static keeps the first result, so a failed initialisation stays failed for the rest of the
// run.
bool sodium_ready() {
  // sodium_init is safe to call more than once; below 0 means the library cannot be used.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Asset names are plain file names, so a name can never reach outside assets/todo/.
bool is_plain_name(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos && name != "." &&
         name != "..";
}

}  // namespace

ToDoList ToDoList::Create() {
  ToDoList list;
  list.OnLoaded();
  return list;
}

void ToDoList::CreateNewText() {
  textList.emplace_back();
}

// Only sets the mark. DeleteText does not look at it, so asking for confirmation is up to the
// caller.
void ToDoList::RequestDelete(int id) {
  if (is_valid_id(id)) textList[static_cast<size_t>(id)].deleteQuestion = true;
}

void ToDoList::DeleteText(int id) {
  // Later items move down one place, so any id kept from before the call may now name another
  // item. Removing the last remaining item leaves the list empty until OnLoaded runs.
  if (is_valid_id(id)) textList.erase(textList.begin() + id);
}

void ToDoList::MoveUp(int id) {
  if (is_valid_id(id) && id > 0) std::swap(textList[static_cast<size_t>(id)], textList[static_cast<size_t>(id - 1)]);
}

void ToDoList::MoveDown(int id) {
  // The last item has no valid id + 1 and stays where it is.
  if (is_valid_id(id) && is_valid_id(id + 1))
    std::swap(textList[static_cast<size_t>(id)], textList[static_cast<size_t>(id + 1)]);
}

void ToDoList::SortText() {
  // A bubble sort that swaps only on a strictly lower state, so equal states keep their order.
  const size_t n = textList.size();
  // Each pass carries a Done item towards the end, so n - 1 passes are enough: Done, UnChecked,
  // UnChecked is sorted after the first. Starting at 1 also skips lists of no or one item without
  // computing n - 1, which would wrap at zero.
  for (size_t pass = 1; pass < n; ++pass)
    for (size_t j = 1; j < n; ++j)
      if (textList[j].state < textList[j - 1].state) std::swap(textList[j], textList[j - 1]);
}

bool ToDoList::AllDone() const {
  // An empty list counts as all done, since no item is found unchecked.
  for (const TextObject& t : textList)
    if (t.state == State::UnChecked) return false;
  return true;
}

void ToDoList::ResetAll() {
  for (TextObject& t : textList) t.state = State::UnChecked;
}

void ToDoList::OnLoaded() {
  if (textList.empty()) CreateNewText();
}

// [SECTION] Credentials ------------------------------------------------------------------------

void ToDoList::apply_credentials(const platform::Settings& settings) {
  loginData.Username = settings.get_string("todo.username");
  loginData.PasswordHash = settings.get_string("todo.password_hash");
}

bool ToDoList::CheckLogin(const std::string& username, const std::string& password) const {
  if (!sodium_ready() || loginData.PasswordHash.empty()) return false;
  // A wrong user name costs the same as a wrong password: the hash check always runs, and the
  // names are compared by digest in constant time, so the answer's timing tells neither apart.
  unsigned char given[crypto_generichash_BYTES], kept[crypto_generichash_BYTES];
  // Digests have one fixed length, which lets sodium_memcmp compare names of different lengths
  // without a separate length test.
  crypto_generichash(given, sizeof given, reinterpret_cast<const unsigned char*>(username.data()), username.size(),
                     nullptr, 0);
  crypto_generichash(kept, sizeof kept, reinterpret_cast<const unsigned char*>(loginData.Username.data()),
                     loginData.Username.size(), nullptr, 0);
  const bool name_ok = sodium_memcmp(given, kept, sizeof given) == 0;
  // Computed into its own variable before the && below; written inside that expression, it would
  // be skipped whenever the name is wrong.
  const bool password_ok =
      crypto_pwhash_str_verify(loginData.PasswordHash.c_str(), password.c_str(), password.size()) == 0;
  return name_ok && password_ok;
}

std::string ToDoList::hash_password(const std::string& password) {
  if (!sodium_ready()) return {};
  // The result is a terminated string that carries the salt and the cost settings with the hash,
  // so CheckLogin needs nothing else. The salt is random, so hashing the same password twice gives
  // different strings.
  char out[crypto_pwhash_STRBYTES];
  // Interactive limits: a login check that answers in well under a second.
  if (crypto_pwhash_str(out, password.c_str(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return {};
  return out;
}

// [SECTION] File format ------------------------------------------------------------------------

nlohmann::json ToDoList::to_json() const {
  // The login flag is written but loginData is not, so a list read back has no user name or hash
  // until apply_credentials is called.
  nlohmann::json items = nlohmann::json::array();
  for (const TextObject& t : textList)
    items.push_back(
        {{"s", t.s}, {"state", state_name(t.state)}, {"show", t.show}, {"deleteQuestion", t.deleteQuestion}});
  return {{"title", title}, {"textList", items}, {"login", login}};
}

// A missing field keeps its default and an unknown one is ignored, but one field of the wrong type
// rejects the whole document. The error text is set only on failure.
std::optional<ToDoList> ToDoList::from_json(const nlohmann::json& j, std::string& error) {
  if (!j.is_object()) {
    error = "the list must be a JSON object";
    return std::nullopt;
  }
  auto fail = [&error](std::string why) {
    error = std::move(why);
    return std::optional<ToDoList>{};
  };
  ToDoList list;
  // The contains test must come first here and below: j is const, and operator[] on a const JSON
  // object requires the key to exist.
  if (j.contains("title")) {
    if (!j["title"].is_string()) return fail("title: expected a text");
    list.title = j["title"].get<std::string>();
  }
  if (j.contains("login")) {
    if (!j["login"].is_boolean()) return fail("login: expected true or false");
    list.login = j["login"].get<bool>();
  }
  if (j.contains("textList")) {
    const nlohmann::json& items = j["textList"];
    if (!items.is_array()) return fail("textList: expected a list");
    for (size_t i = 0; i < items.size(); ++i) {
      const nlohmann::json& it = items[i];
      const std::string where = "textList[" + std::to_string(i) + "]";
      if (!it.is_object()) return fail(where + ": expected an object");
      TextObject t;
      if (it.contains("s")) {
        if (!it["s"].is_string()) return fail(where + ".s: expected a text");
        t.s = it["s"].get<std::string>();
      }
      if (it.contains("state") && !read_state(it["state"], t.state))
        return fail(where + ".state: expected \"UnChecked\" or \"Done\"");
      // The pairs hold pointers into t, so both flags are filled in place, before t is moved into
      // the list.
      for (auto [key, flag] : {std::pair{"show", &t.show}, std::pair{"deleteQuestion", &t.deleteQuestion}}) {
        if (!it.contains(key)) continue;
        if (!it[key].is_boolean()) return fail(where + "." + key + ": expected true or false");
        *flag = it[key].get<bool>();
      }
      list.textList.push_back(std::move(t));
    }
  }
  // Covers a missing textList as well as an empty one, so a loaded list has at least one item.
  list.OnLoaded();
  return list;
}

std::optional<ToDoList> ToDoList::load_file(const std::string& path, std::string& error) {
  std::ifstream f(path);
  if (!f) {
    error = path + ": cannot be opened";
    return std::nullopt;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  // The false turns exceptions off, so bad text comes back as a discarded value to be tested.
  auto j = nlohmann::json::parse(ss.str(), nullptr, false);
  if (j.is_discarded()) {
    error = path + ": not valid JSON";
    return std::nullopt;
  }
  auto list = from_json(j, error);
  // Puts the path before the field's own message, as in "a.json: textList[2].s: expected a text".
  if (!list) error = path + ": " + error;
  return list;
}

bool ToDoList::save_file(const std::string& path, std::string& error) const {
  // Serialise before touching the disk: text that is not UTF-8 throws here and leaves no file behind.
  std::string text;
  try {
    text = to_json().dump(2);
  } catch (const nlohmann::json::exception& e) {
    error = path + ": not saved, an item is not valid UTF-8 text (" + e.what() + ")";
    return false;
  }
  // Placed beside the target so that the rename stays within one file system.
  const std::string tmp = path + ".tmp";
  std::error_code ec;
  {
    std::ofstream f(tmp, std::ios::trunc);
    f << text << '\n';
    // Pushes buffered text out now, so a write that fails shows in the stream state tested next.
    // The enclosing block then closes the file before it is renamed.
    f.flush();
    if (!f) {
      error = tmp + ": cannot be written";
      f.close();
      std::filesystem::remove(tmp, ec);
      return false;
    }
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    // The message is built before the remove below, which overwrites ec.
    error = path + ": cannot be replaced (" + ec.message() + ")";
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

// [SECTION] Engine assets ----------------------------------------------------------------------

std::optional<ToDoList> ToDoList::load_asset(platform::Engine& engine, const std::string& name) {
  if (!is_plain_name(name)) {
    engine.log().error("ToDoList: \"" + name + "\" is not a plain asset name");
    return std::nullopt;
  }
  std::string error;
  auto list = load_file(engine.asset_path("todo/" + name + ".json"), error);
  if (!list) {
    engine.log().error("ToDoList: " + error);
    return std::nullopt;
  }
  // Must follow the load, because from_json builds a new list with empty credentials and
  // CheckLogin would refuse everyone.
  list->apply_credentials(engine.service<platform::Settings>());
  return list;
}

bool ToDoList::save_asset(platform::Engine& engine, const std::string& name) const {
  if (!is_plain_name(name)) {
    engine.log().error("ToDoList: \"" + name + "\" is not a plain asset name");
    return false;
  }
  std::string error;
  if (!save_file(engine.asset_path("todo/" + name + ".json"), error)) {
    engine.log().error("ToDoList: " + error);
    return false;
  }
  return true;
}
