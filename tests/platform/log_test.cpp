// The log holds outside text (downloaded ids and titles, paths): whatever is written, a line and
// the whole history stay within their bounds, and the newest lines are the ones kept.
#include "platform/core/log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr size_t kLineBytes = 4096;                // a line past this is cut
constexpr size_t kCutNote = 40;                    // what the cut line says was left out
constexpr size_t kHistoryBytes = size_t{8} << 20;  // the whole history
constexpr size_t kHistoryLines = 20000;

struct Flood {
  const char* name;
  size_t lines;
  size_t bytes_each;
};

class LogFlood : public ::testing::TestWithParam<Flood> {};

TEST_P(LogFlood, LinesAndHistoryStayWithinTheirBounds) {
  platform::Log log;
  log.set_echo(false, false);
  size_t sunk_max = 0;
  log.add_sink([&](platform::LogLevel, const std::string& text) { sunk_max = std::max(sunk_max, text.size()); });
  for (size_t i = 0; i < GetParam().lines; ++i)
    log.error("#" + std::to_string(i) + " " + std::string(GetParam().bytes_each, 'x'));
  size_t total = 0;
  for (const platform::LogLine& l : log.lines()) {
    EXPECT_LE(l.text.size(), kLineBytes + kCutNote);
    total += l.text.size();
  }
  EXPECT_LE(total, kHistoryBytes);
  EXPECT_LE(log.lines().size(), kHistoryLines);
  EXPECT_LE(sunk_max, kLineBytes + kCutNote) << "the event log gets the cut line too";
  ASSERT_FALSE(log.lines().empty());
  EXPECT_EQ(log.lines().back().text.rfind("#" + std::to_string(GetParam().lines - 1) + " ", 0), 0u)
      << "the newest line is kept";
}

INSTANTIATE_TEST_SUITE_P(Bounds, LogFlood,
                         ::testing::Values(Flood{"OneHugeLine", 1, size_t{8} << 20},
                                           Flood{"ManyHugeLines", 200, size_t{1} << 20},
                                           Flood{"ManyLinesJustUnderTheCut", 6000, 4000},
                                           Flood{"ManyShortLines", 50000, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// A cut never splits a character: the kept text is still UTF-8 the log window can show.
TEST(Log, CutLineEndsOnAWholeCharacter) {
  platform::Log log;
  log.set_echo(false, false);
  std::string text = std::string(kLineBytes - 1, 'a');
  for (int i = 0; i < 100; ++i) text += "\xC3\xA9";  // "é", two bytes, straddling the cut
  log.info(text);
  const std::string& kept = log.lines().back().text;
  const size_t note = kept.find("... (");
  ASSERT_NE(note, std::string::npos) << "a cut line says so";
  EXPECT_LE(note, kLineBytes);
  EXPECT_NE(static_cast<unsigned char>(kept[note - 1]), 0xC3u) << "the cut split a character";
  EXPECT_EQ(kept.substr(note), "... (" + std::to_string(text.size() - note) + " more bytes)");
}

}  // namespace
