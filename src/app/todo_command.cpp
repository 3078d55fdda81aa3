// `torvane todo ...`: list, add, check, sort and reset items of the checklist asset.
#include "app/todo_command.h"

#include <charconv>
#include <filesystem>
#include <iostream>

#include "presentation/ToDoList.h"
#include "torvane_paths.h"

namespace {

// Runs one checklist command per call: it reads the options, loads the list, changes it in memory,
// saves it and prints the result. The hash-password command finishes before the list is touched,
// and list finishes before the save. The exit status is 0 on success, 2 for a badly formed command
// line and 1 when the work itself fails.
constexpr const char* kUsage =
    "usage: torvane todo [--file PATH] COMMAND\n"
    "  list             show the items with their ids\n"
    "  add TEXT...      append an item\n"
    "  check ID         mark item ID done\n"
    "  uncheck ID       mark item ID unchecked\n"
    "  sort             unchecked items first, order kept otherwise\n"
    "  reset            uncheck every item\n"
    "  hash-password    read a password on standard input and print its hash for the\n"
    "                   deployment setting todo.password_hash\n"
    "PATH defaults to the built-in assets/todo/DevOpsAds.json.\n";

int usage(const std::string& why) {
  std::cerr << "torvane todo: " << why << "\n" << kUsage;
  return 2;
}

// The whole text must be a number: "12x", an empty string and a value too big for int are refused.
// "-1" does parse, so the caller has to check the range.
bool parse_id(const std::string& text, int& id) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  return ec == std::errc() && end == text.data() + text.size();
}

// The list is stored as JSON, which holds UTF-8 only; the JSON library is the judge.
bool is_utf8(const std::string& text) {
  // dump() throws type_error when a string holds invalid UTF-8; the text it returns isn't needed.
  try {
    (void)nlohmann::json(text).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

// The printed id is the item's current position, so sorting can give an item a different id.
void print(const ToDoList& list) {
  std::cout << list.title << "\n";
  for (size_t i = 0; i < list.textList.size(); ++i) {
    const auto& t = list.textList[i];
    std::cout << i << " [" << (t.state == ToDoList::TextObject::State::Done ? 'x' : ' ') << "] " << t.s << "\n";
  }
  if (list.AllDone()) std::cout << "All done.\n";
}

}  // namespace

int run_todo_command(const std::vector<std::string>& args) {
  std::string path = TORVANE_ASSET_DIR "/todo/DevOpsAds.json";
  size_t at = 0;
  // --file is recognised only ahead of the command; after it, the word counts as one of the
  // command's arguments.
  if (at < args.size() && args[at] == "--file") {
    if (at + 1 >= args.size()) return usage("--file needs a path");
    path = args[at + 1];
    at += 2;
  }
  if (at >= args.size()) return usage("no command given");
  const std::string command = args[at++];
  const std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(at), args.end());

  // Handled before the list is loaded, so a broken list file can't stop it.
  if (command == "hash-password") {
    std::string password;
    // Reads a single line without its newline; end of input and an empty line are both refused.
    if (!std::getline(std::cin, password) || password.empty()) return usage("no password on standard input");
    const std::string hash = ToDoList::hash_password(password);
    if (hash.empty()) {
      std::cerr << "torvane todo: hashing failed\n";
      return 1;
    }
    std::cout << hash << "\n";
    return 0;
  }

  // A missing file starts a fresh list; a broken one is never overwritten.
  ToDoList list = ToDoList::Create();
  if (std::filesystem::exists(path)) {
    std::string error;
    auto loaded = ToDoList::load_file(path, error);
    if (!loaded) {
      std::cerr << "torvane todo: " << error << "\n";
      return 1;
    }
    list = std::move(*loaded);
  }

  // Returns before the save, so listing never creates or rewrites the file.
  if (command == "list") {
    if (!rest.empty()) return usage("list takes no arguments");
    print(list);
    return 0;
  }
  if (command == "add") {
    if (rest.empty()) return usage("add needs the item text");
    std::string text;
    // Joins the words with single spaces: the arguments buy and milk become "buy milk".
    for (const std::string& w : rest) text += (text.empty() ? "" : " ") + w;
    // Checked before the item is created, so refused text leaves the list as it was.
    if (!is_utf8(text)) return usage("add: the item text is not valid UTF-8; nothing was added");
    list.CreateNewText();
    list.textList.back().s = text;
  } else if (command == "check" || command == "uncheck") {
    int id = -1;
    if (rest.size() != 1 || !parse_id(rest[0], id)) return usage(command + " needs one item id");
    // The negative test comes first because the cast would turn -1 into a huge index. A list of 3
    // items accepts 0 to 2.
    if (id < 0 || static_cast<size_t>(id) >= list.textList.size()) {
      std::cerr << "torvane todo: no item " << rest[0] << " (the list has " << list.textList.size() << ")\n";
      return 1;
    }
    list.textList[static_cast<size_t>(id)].state =
        command == "check" ? ToDoList::TextObject::State::Done : ToDoList::TextObject::State::UnChecked;
  } else if (command == "sort" || command == "reset") {
    if (!rest.empty()) return usage(command + " takes no arguments");
    if (command == "sort") list.SortText();
    if (command == "reset") list.ResetAll();
  } else {
    // Leaves before the save, so a mistyped command doesn't alter the file.
    return usage("unknown command \"" + command + "\"");
  }

  // Reached only by add, check, uncheck, sort and reset. Printing waits for the save to succeed,
  // so the list shown is the one that was stored.
  std::string error;
  if (!list.save_file(path, error)) {
    std::cerr << "torvane todo: " << error << "\n";
    return 1;
  }
  print(list);
  return 0;
}
