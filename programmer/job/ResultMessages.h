// The messages of adapter operations: library results, platform error codes,
// the Check ID answer and the chip checksum, decoded into plain values
// (text, caption, icon) in the current language, and the two reporters that
// show them through the message service.
#pragma once

#include "MessageService.h"
#include "Texts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fq::job {

struct UserMessage {
  std::string text;
  std::string caption;  // empty: the platform's default caption
  platform::MessageIcon icon = platform::MessageIcon::None;
  bool operator==(const UserMessage&) const = default;
};

// The message for a worker operation's result; none for a library error
// whose key has no text. `partName` fills the wrong-target text; a success
// says the StatusMessages text `successKey`, which names the operation.
std::optional<UserMessage> ResultMessage(std::int32_t code, std::string_view partName,
                                         std::string_view appName,
                                         std::int32_t successKey = texts::kMsgUpdateTargetOk);
// "Error code = 0x%04X\n%s" with the system's text for `code`; none when the
// system has no text at all.
std::optional<UserMessage> SystemErrorMessage(int code, std::string_view caption);
// The Check ID box for the adapter's answer about `partName`, which leads
// the text ("KDR1016A : PASS !"), so the answer says which part was checked
// even where a window manager cuts the caption; an empty name leaves the
// answer alone.
UserMessage CheckIdMessage(std::int32_t answer, std::string_view partName);
// The Read Chip Checksum box for the adapter's value (low 16 bits shown).
UserMessage ChipChecksumMessage(std::int32_t value);
// The question Update Target asks before it sends an empty buffer, which
// erases the chip to `fillByte` ("FF" or "00" in the text).
std::string EraseEmptyBufferQuestion(std::uint8_t fillByte);

// Show the messages above through platform::Messages(), owned by `owner`.
void ReportResult(const void* owner, std::int32_t code, std::string_view partName,
                  std::string_view appName, std::int32_t successKey = texts::kMsgUpdateTargetOk);
void ShowSystemError(const void* owner, std::string_view caption, int code);
void ShowUserMessage(const void* owner, const UserMessage& message);

}  // namespace fq::job
