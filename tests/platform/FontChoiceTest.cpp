#include "FontChoice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

// A stand-in for a font: what the font database says and what measuring
// its glyphs shows.
struct Face {
  std::string name;
  bool reportedFixed;
  bool equalAdvances;
};

TEST(FontChoice, ReportedPitchFirstThenMeasuredWidthsInCandidateOrder) {
  struct Case {
    const char* what;
    std::vector<Face> faces;  // the system's fixed font first
    std::optional<std::size_t> expected;
  };
  const Case cases[] = {
      {"system font reported fixed",
       {{"monospace", true, true},
        {"DejaVu Sans Mono", true, true},
        {"Liberation Mono", true, true}},
       0},
      // The case of a system font whose tables do not say fixed-pitch: a
      // family that says so wins over one that only measures so.
      {"system font not reported, DejaVu Sans Mono reported",
       {{"Noto Sans Mono", false, true},
        {"DejaVu Sans Mono", true, true},
        {"Liberation Mono", true, true}},
       1},
      {"only Liberation Mono reported",
       {{"Noto Sans Mono", false, true},
        {"DejaVu Sans Mono", false, false},
        {"Liberation Mono", true, true}},
       2},
      {"none reported, the system font measures fixed",
       {{"Noto Sans Mono", false, true},
        {"DejaVu Sans Mono", false, true},
        {"Liberation Mono", false, false}},
       0},
      {"none reported, only the last measures fixed",
       {{"Sans", false, false},
        {"DejaVu Sans Mono", false, false},
        {"Liberation Mono", false, true}},
       2},
      {"nothing fixed at all",
       {{"Sans", false, false}, {"Serif", false, false}, {"Liberation Sans", false, false}},
       std::nullopt},
      {"no candidates", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto chosen = platform::ChooseFixedPitch(
        std::span<const Face>(c.faces), [](const Face& f) { return f.reportedFixed; },
        [](const Face& f) { return f.equalAdvances; });
    EXPECT_EQ(chosen, c.expected) << c.what;
  }
}

}  // namespace
}  // namespace platform
