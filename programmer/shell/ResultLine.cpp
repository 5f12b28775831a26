#include "ResultLine.h"

#include "Texts.h"

#include <cstdio>
#include <ctime>

namespace fq::shell {
namespace {

std::string Text(std::int32_t key) {
  return texts::KeyText(texts::RunResultTexts, key);
}

std::string WithValue(std::int32_t key, const std::string& value) {
  std::string text = Text(key);
  const std::size_t at = text.find("%1");
  if (at != std::string::npos)
    text.replace(at, 2, value);
  return text;
}

std::string ClockTime(std::int64_t timeUtc, int utcOffset) {
  const std::time_t local = static_cast<std::time_t>(timeUtc + utcOffset);
  std::tm fields{};
  gmtime_r(&local, &fields);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", fields.tm_hour, fields.tm_min, fields.tm_sec);
  return text;
}

}  // namespace

std::string CodeSizeText(std::uint32_t bytes) {
  char text[32];
  if (bytes < 1024) {
    std::snprintf(text, sizeof text, "%u B", static_cast<unsigned>(bytes));
  } else if (bytes % 1024 == 0) {
    std::snprintf(text, sizeof text, "%u KiB", static_cast<unsigned>(bytes / 1024));
  } else {
    // Tenths of a KiB, rounded, in integers so no value prints as "2.0"
    // from below and "1.9" from above alike.
    const std::uint64_t tenths = (static_cast<std::uint64_t>(bytes) * 10 + 512) / 1024;
    std::snprintf(text, sizeof text, "%llu.%llu KiB", static_cast<unsigned long long>(tenths / 10),
                  static_cast<unsigned long long>(tenths % 10));
  }
  return text;
}

std::string DurationText(std::int64_t ms) {
  const std::int64_t tenths = (ms < 0 ? 0 : ms + 50) / 100;
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%lld", static_cast<long long>(tenths / 10),
                static_cast<long long>(tenths % 10));
  return WithValue(texts::kRunSeconds, text);
}

std::string ResultLine(const ResultLineFacts& facts) {
  // Four dashes, as wide as the digits they stand for; a lone "-" beside
  // the next number would read as a minus sign.
  const std::string unknown = "----";
  std::string chip = unknown;
  if (facts.chipChecksum) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(*facts.chipChecksum));
    chip = digits;
  }
  // One space apart: the line shares the status bar with three panes.
  const std::string gap = " ";
  return Text(facts.passed ? texts::kRunPass : texts::kRunFail) + gap +
         ClockTime(facts.timeUtc, facts.utcOffset) + gap +
         (facts.part.empty() ? unknown : facts.part) + gap + CodeSizeText(facts.codeSize) + gap +
         WithValue(texts::kRunChip, chip) + gap + DurationText(facts.durationMs);
}

}  // namespace fq::shell
