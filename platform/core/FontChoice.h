// Which of several fonts a fixed-pitch view should take, apart from how a
// font is asked or measured, so the order of the tests is checked without a
// window system.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace platform {

// The index of the first candidate that `reportedFixed` accepts (the font's
// own tables say it is fixed-pitch); when none is, the first that
// `equalAdvances` accepts (measuring every glyph the view draws gives one
// width); nullopt when no candidate passes either test. What the font says
// is trusted first, because measuring can only see the glyphs it asks for.
template <class Candidate, class ReportedFixed, class EqualAdvances>
std::optional<std::size_t> ChooseFixedPitch(std::span<const Candidate> candidates,
                                            ReportedFixed reportedFixed,
                                            EqualAdvances equalAdvances) {
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (reportedFixed(candidates[i]))
      return i;
  }
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (equalAdvances(candidates[i]))
      return i;
  }
  return std::nullopt;
}

}  // namespace platform
