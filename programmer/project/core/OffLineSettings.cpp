/*
 * Turns the off-line fields of a target context into dialog texts, judges edits to them and writes
 * the values back. One address check serves both typing and OK, differing only in whether a short
 * address is rounded. The counter check yields a message and perhaps a replacement; the
 * focus-leave rule ignores the message and always settles on a number. Storing parses the
 * hexadecimal texts again without limiting them, so the checks have to come first.
 */
#include "OffLineSettings.h"

#include "HexEntry.h"
#include "RecordFields.h"

namespace fq::project {

OffLineValues OffLineValuesFrom(const TargetContext& ctx) {
  OffLineValues values;
  values.maxCounter = std::to_string(ctx.maxCounter);
  values.serialEnabled = ctx.serialEnabled != 0;
  values.autoIncrement = ctx.serialAutoIncrement != 0;
  values.serialString = adapter::ReadRecordBytes(ctx.serialString, 0xFF);
  values.serialNumber = widgets::FormatHexValue(ctx.serialNumber);
  values.startAddress = widgets::FormatHexValue(ctx.serialAddress);
  // The serial number area is 16 bytes and its end is inclusive: start 7FF0 gives end 7FFF.
  values.endAddress = widgets::FormatHexValue(ctx.serialAddress + 15);
  return values;
}

namespace {

// `complete`: the address is final, so it is rounded even when the box
// holds fewer than 8 digits.
StartAddressAnswer CheckStartAddress(std::string_view text, std::uint32_t maxStart, bool complete) {
  StartAddressAnswer answer;
  answer.value = widgets::ParseHexValue(text);
  if (answer.value > maxStart) {
    answer.value = maxStart;
    answer.replacement = widgets::FormatHexValue(answer.value);
    answer.beep = true;
  } else if (answer.value % 4 != 0 && (complete || text.size() == 8)) {
    // Clearing the low two bits rounds down: 1FF7 becomes 1FF4, and the end address below then
    // reads 2003.
    answer.value &= ~std::uint32_t{3};
    answer.replacement = widgets::FormatHexValue(answer.value);
    answer.beep = true;
  }
  answer.endAddress = widgets::FormatHexValue(answer.value + 15);
  return answer;
}

}  // namespace

StartAddressAnswer StartAddressEdited(std::string_view text, std::uint32_t maxStart) {
  return CheckStartAddress(text, maxStart, false);
}

StartAddressAnswer StartAddressOnOk(std::string_view text, std::uint32_t maxStart) {
  return CheckStartAddress(text, maxStart, true);
}

MaxCounterCheck CheckMaxCounter(std::string_view text) {
  MaxCounterCheck check;
  std::size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
    ++pos;
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, ++digits) {
    // Once the limit is passed, digits are counted but no longer added, so value peaks at 655349
    // and a very long number cannot wrap round to a small one.
    if (value <= kMaxCounterLimit)
      value = value * 10 + static_cast<unsigned>(text[pos] - '0');
  }
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
    ++pos;
  // Rejects an empty box, a sign or trailing text: 12A stops at the A. No replacement is set,
  // which is how the focus-leave rule tells this case from a number that is too large.
  if (digits == 0 || pos != text.size()) {
    check.message = "Enter a positive integer.";
    return check;
  }
  if (value > kMaxCounterLimit) {
    check.message = "Enter an integer between 0 and " + std::to_string(kMaxCounterLimit) + ".";
    check.replacement = std::to_string(kMaxCounterLimit);
    check.beep = true;
    return check;
  }
  check.valid = true;
  check.value = static_cast<std::uint16_t>(value);
  return check;
}

MaxCounterLeave MaxCounterOnLeave(std::string_view text, std::uint16_t lastValid) {
  const MaxCounterCheck check = CheckMaxCounter(text);
  if (check.valid)
    return {check.value, std::nullopt, false};
  if (check.replacement)
    return {static_cast<std::uint16_t>(kMaxCounterLimit), check.replacement, check.beep};
  return {lastValid, std::to_string(lastValid), false};
}

void StoreOffLineValues(TargetContext& ctx, const OffLineValues& values, std::uint16_t maxCounter) {
  ctx.serialEnabled = values.serialEnabled ? 1 : 0;
  ctx.serialAutoIncrement = values.autoIncrement ? 1 : 0;
  ctx.serialAddress = widgets::ParseHexValue(values.startAddress);
  ctx.serialNumber = widgets::ParseHexValue(values.serialNumber);
  ctx.maxCounter = maxCounter;
  adapter::CopyToRecordBytes(ctx.serialString, values.serialString, 0xFF);
}

}  // namespace fq::project
