/*
 * Reads the adapter's UTF-16LE text from a fixed record through the active table, and tells from a
 * result code whether asking is worthwhile.
 */
#include "AdapterInformation.h"

#include "Adapter.h"
#include "CodePage.h"

#include <array>

namespace fq::adapter {

std::optional<std::string> AdapterInformationText() {
  // Bytes 0 to 259 of the record hold the text.
  constexpr std::size_t kTextBytes = 260;
  std::array<std::uint8_t, VANTIC_CARROW_INFO_SIZE> record{};
  if (Adapter().GetCarrowInformation(record.data()) != VANTIC_OK)
    return std::nullopt;
  std::u16string text;
  for (std::size_t i = 0; i + 1 < kTextBytes; i += 2) {
    // Low byte first: 0x41, 0x00 gives 0x0041, 'A'. Without a NUL, the loop stops after 130 units.
    const auto unit = static_cast<char16_t>(record[i] | (record[i + 1] << 8));
    if (unit == 0)
      break;
    text.push_back(unit);
  }
  return platform::Utf16ToUtf8(text);
}

bool AdapterAnswered(std::int64_t resultCode) {
  return resultCode != VANTIC_E_NO_ADAPTER && resultCode != VANTIC_E_NOT_RESPONDING;
}

}  // namespace fq::adapter
