/*
 * Turns result codes and adapter answers into UserMessage values in the current language and shows
 * them through the message service. ResultMessage() sorts a code three ways: 0 is a success, a
 * library error is looked up by its key, and anything else is handed to SystemErrorMessage().
 * Builders that may find no text return nullopt, and the two reporters then show nothing. Building
 * is separate from showing, so a caller can record the text before the box appears.
 */
#include "ResultMessages.h"

#include "Adapter.h"
#include "SystemError.h"
#include "Texts.h"

#include <cerrno>
#include <cstdio>
#include <new>

namespace fq::job {
namespace {

using platform::MessageIcon;

// Texts of the Read Chip Checksum box; key 0 heads the value, key 1 is the
// caption.
const texts::TextTable kChipChecksumTexts[] = {
    {0, "Chip Checksum : 0x", "芯片校验和 : 0x"},
    {1, "Read Chip Checksum", "读取芯片校验和"},
    {texts::kEndOfTable, "", ""},
};

// Text without the pattern comes back unchanged, and later occurrences of the pattern are left
// alone.
std::string ReplaceFirst(std::string text, std::string_view pattern, std::string_view with) {
  const std::size_t at = text.find(pattern);
  if (at != std::string::npos) {
    text.replace(at, pattern.size(), with);
  }
  return text;
}

}  // namespace

std::optional<UserMessage> ResultMessage(std::int32_t code, std::string_view partName,
                                         std::string_view appName, std::int32_t successKey) {
  if (code == 0) {
    return UserMessage{texts::KeyText(texts::StatusMessages, successKey), std::string(appName),
                       MessageIcon::Information};
  }
  // The caption is left empty here, so a system error appears under the platform's default caption
  // and not under appName.
  if (!adapter::IsLibraryError(code)) {
    return SystemErrorMessage(code, "");
  }
  const std::int32_t key = adapter::LibraryErrorKey(code);
  const texts::TextTable* row = texts::FindByKey(texts::LibraryErrorTexts, key);
  if (row == nullptr) {
    return std::nullopt;
  }
  if (key == texts::kLibraryErrorWrongTarget) {
    // The name goes in as text, never as a format.
    return UserMessage{ReplaceFirst(texts::TextFor(*row), "%s", partName), std::string(appName),
                       MessageIcon::None};
  }
  return UserMessage{texts::TextFor(*row), std::string(appName), MessageIcon::Error};
}

std::optional<UserMessage> SystemErrorMessage(int code, std::string_view caption) {
  std::string system = platform::SystemErrorText(code);
  if (system.empty()) {
    // The system's text for the failed look-up itself, as a code it does
    // not know is an invalid argument to the look-up.
    system = platform::SystemErrorText(EINVAL);
  }
  if (system.empty()) {
    return std::nullopt;
  }
  try {
    char head[32];
    // %04X sets a minimum width, not a maximum: 12 prints as 0x000C, while -1 prints as
    // 0xFFFFFFFF. Even those eight digits, with the label, newline and terminator, take 25 of the
    // 32 bytes.
    std::snprintf(head, sizeof head, "Error code = 0x%04X\n", static_cast<unsigned>(code));
    return UserMessage{head + system, std::string(caption), MessageIcon::Error};
  } catch (const std::bad_alloc&) {
    return UserMessage{"Memory is not enough !", std::string(caption), MessageIcon::Error};
  }
}

UserMessage CheckIdMessage(std::int32_t answer, std::string_view partName) {
  // Error is the starting point, so an answer outside 0 to 2, such as -1, keeps both the
  // unexpected error text and the error icon. Answer 2 changes only the text.
  std::int32_t key = texts::kMsgUnexpectedError;
  MessageIcon icon = MessageIcon::Error;
  switch (answer) {
    case 0:
      key = texts::kMsgPass;
      icon = MessageIcon::Information;
      break;
    case 1:
      key = texts::kMsgLocked;
      icon = MessageIcon::Warning;
      break;
    case 2:
      key = texts::kMsgIdFail;
      break;
    default:
      break;
  }
  std::string text = texts::KeyText(texts::StatusMessages, key);
  if (!partName.empty())
    text = std::string(partName) + " : " + text;
  return UserMessage{std::move(text),
                     texts::KeyText(texts::StatusMessages, texts::kMsgCheckIdCaption), icon};
}

UserMessage ChipChecksumMessage(std::int32_t value) {
  char digits[8];
  // The mask limits the output to four digits, which fit the array with their terminator: 0x1ABCD
  // prints as ABCD and 0x5A as 005A.
  std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(value) & 0xFFFFu);
  return UserMessage{texts::KeyText(kChipChecksumTexts, 0) + digits,
                     texts::KeyText(kChipChecksumTexts, 1), MessageIcon::Information};
}

std::string EraseEmptyBufferQuestion(std::uint8_t fillByte) {
  char digits[4];
  std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(fillByte));
  // %1 is a plain marker found by text search, not a printf directive. A fillByte of 255 puts FF
  // in its place.
  return ReplaceFirst(texts::KeyText(texts::StatusMessages, texts::kMsgEraseEmptyBuffer), "%1",
                      digits);
}

void ShowUserMessage(const void* owner, const UserMessage& message) {
  platform::Messages().ShowMessage(owner, message.text, message.caption, message.icon);
}

void ReportResult(const void* owner, std::int32_t code, std::string_view partName,
                  std::string_view appName, std::int32_t successKey) {
  if (const auto message = ResultMessage(code, partName, appName, successKey)) {
    ShowUserMessage(owner, *message);
  }
}

void ShowSystemError(const void* owner, std::string_view caption, int code) {
  if (const auto message = SystemErrorMessage(code, caption)) {
    ShowUserMessage(owner, *message);
  }
}

}  // namespace fq::job
