// The rules of the off-line mode dialog (130) as plain values: what its
// boxes show for a context, how an edit of the start address or the max
// counter is answered, and what OK stores. The dialog mirrors these into its
// controls, so the rules hold the same without a window.
#pragma once

#include "vantic.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fq::project {

inline constexpr std::uint32_t kMaxCounterLimit = 65534;

// The texts and switches of the dialog's controls (texts UTF-8).
struct OffLineValues {
  std::string maxCounter;      // 1002, decimal
  bool serialEnabled = false;  // 1003
  bool autoIncrement = false;  // 1004
  std::string serialString;    // 1009
  std::string serialNumber;    // 1010, hexadecimal
  std::string startAddress;    // 1011, hexadecimal
  std::string endAddress;      // 1012, hexadecimal
};

OffLineValues OffLineValuesFrom(const TargetContext& ctx);

// The answer to an edit of the start address box.
struct StartAddressAnswer {
  std::uint32_t value = 0;
  std::optional<std::string> replacement;  // new box text, when it changes
  bool beep = false;
  std::string endAddress;  // text of the end address box
};
// Clamps to `maxStart`; a full 8-digit address is rounded down to a multiple
// of 4 (shorter ones stay as typed, the user may still be typing).
StartAddressAnswer StartAddressEdited(std::string_view text, std::uint32_t maxStart);
// The same rules on OK, where the address is final: a short one is rounded
// too. The adapter takes a serial number only at a multiple of 4.
StartAddressAnswer StartAddressOnOk(std::string_view text, std::uint32_t maxStart);

// The check of the max counter box: an unsigned decimal number 0..65534.
struct MaxCounterCheck {
  bool valid = false;
  std::uint16_t value = 0;                 // when valid
  std::string message;                     // when not valid
  std::optional<std::string> replacement;  // new box text (above the limit)
  bool beep = false;
};
MaxCounterCheck CheckMaxCounter(std::string_view text);

// The max counter box as the focus leaves it, where no message is shown: a
// valid number stays, a number above the limit becomes the limit with a
// beep, and anything else (an empty box) takes back `lastValid`.
struct MaxCounterLeave {
  std::uint16_t value = 0;
  std::optional<std::string> replacement;  // new box text, when it changes
  bool beep = false;
};
MaxCounterLeave MaxCounterOnLeave(std::string_view text, std::uint16_t lastValid);

// Stores the dialog's values on OK: the switches, the start address and
// number, `maxCounter` (the last valid counter) and the serial string,
// 0xFF-padded and cut at a character boundary to its 12 bytes.
void StoreOffLineValues(TargetContext& ctx, const OffLineValues& values, std::uint16_t maxCounter);

}  // namespace fq::project
