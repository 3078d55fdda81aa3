// The advertising set-up checklist: a titled list of items, each unchecked or done, kept as a
// data asset under assets/todo/ and edited through the operations below.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Engine;
class Settings;
}  // namespace platform

namespace Credentails {

// Who may edit the list. The password is never kept: only a salted libsodium hash
// (crypto_pwhash_str format, "$argon2id$..."), supplied by the deployment settings.
struct Logins {
  std::string Username;
  std::string PasswordHash;
};

}  // namespace Credentails

class ToDoList {
 public:
  struct TextObject {
    enum class State { UnChecked = 0, Done = 1 };

    std::string s = "empty content item";
    State state = State::UnChecked;
    bool show = true;
    bool deleteQuestion = false;  // a deletion awaits confirmation
  };

  std::string title = "DevOps Ads To Do List";
  std::vector<TextObject> textList;
  bool login = false;
  Credentails::Logins loginData;

  // A freshly created asset: already holds its default item.
  static ToDoList Create();

  // Items are addressed by their 0-based position; an id outside the list changes nothing.
  void CreateNewText();
  void RequestDelete(int id);
  void DeleteText(int id);
  void MoveUp(int id);
  void MoveDown(int id);
  void SortText();
  bool AllDone() const;
  void ResetAll();

  // What loading does to every list: an empty one gets a default item.
  void OnLoaded();

  // Credentials. The check is false whenever no hash is configured.
  void apply_credentials(const platform::Settings& settings);
  bool CheckLogin(const std::string& username, const std::string& password) const;
  // A salted hash for the deployment settings; empty when hashing fails (out of memory).
  static std::string hash_password(const std::string& password);

  // The file format. Credentials are not part of it: they come from the deployment settings.
  nlohmann::json to_json() const;
  // nullopt with a reason naming the field when the document does not describe a list.
  static std::optional<ToDoList> from_json(const nlohmann::json& j, std::string& error);
  static std::optional<ToDoList> load_file(const std::string& path, std::string& error);
  // Written to a temporary file first and renamed over the old one, so a failed write never
  // leaves half a list behind.
  bool save_file(const std::string& path, std::string& error) const;

  // The asset assets/todo/NAME.json of the running game: errors go to the engine's log, the
  // credentials come from its settings. nullopt when the asset is missing or broken.
  static std::optional<ToDoList> load_asset(platform::Engine& engine, const std::string& name);
  bool save_asset(platform::Engine& engine, const std::string& name) const;

 private:
  bool is_valid_id(int id) const { return id >= 0 && static_cast<size_t>(id) < textList.size(); }
};
