// How long the to-do list's login check answers: a wrong user name must cost what a wrong
// password costs (both run the password hash), so the answer's timing tells neither apart.
#include <benchmark/benchmark.h>

#include "presentation/ToDoList.h"

namespace {

ToDoList& list_with_login() {
  static ToDoList list = [] {
    ToDoList l;
    l.loginData.Username = "workshop-owner";
    l.loginData.PasswordHash = ToDoList::hash_password("correct horse");
    return l;
  }();
  return list;
}

void BM_CheckLoginWrongName(benchmark::State& state) {
  ToDoList& l = list_with_login();
  for (auto _ : state) benchmark::DoNotOptimize(l.CheckLogin("someone-else", "correct horse"));
}
BENCHMARK(BM_CheckLoginWrongName)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CheckLoginWrongPassword(benchmark::State& state) {
  ToDoList& l = list_with_login();
  for (auto _ : state) benchmark::DoNotOptimize(l.CheckLogin("workshop-owner", "wrong horse"));
}
BENCHMARK(BM_CheckLoginWrongPassword)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
