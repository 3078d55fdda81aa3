// The six cutscenes of the gameplay scene; a value is the index of its timeline in the manager's list.
#pragma once
#include <string>
#include <utility>
#include <vector>

enum class Cutscene : int {
  FirstCutscene = 0,
  Dialouge = 1,
  SecondCutscene = 2,
  Dialouge2 = 3,
  ThirdCutscene = 4,
  Dialouge3 = 5,
};

// The names scene files may write for a `Cutscene` field.
inline std::vector<std::pair<std::string, int>> cutscene_names() {
  return {{"FirstCutscene", 0}, {"Dialouge", 1},      {"SecondCutscene", 2},
          {"Dialouge2", 3},     {"ThirdCutscene", 4}, {"Dialouge3", 5}};
}
