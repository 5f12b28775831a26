/*
 * Checks how a result code becomes a text, a caption and an icon in the current language, and how
 * that message is then shown or held back. The functions that build messages are compared by
 * value, and an empty optional stands for a code that shows nothing. ReportResult and
 * ShowSystemError are tested through a recording service instead. The language is one setting
 * shared by the whole process, so tests that depend on it set it through a guard that puts English
 * back.
 */
#include "ResultMessages.h"
#include "SystemError.h"
#include "TextTable.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace fq::job {
namespace {

using platform::MessageIcon;

// The destructor sets English, not the language found at construction. Guards therefore do not
// nest: after an inner one ends, the outer one's choice is gone.
class InLanguage {
 public:
  explicit InLanguage(int language) { fq::texts::SetLanguageIndex(language); }
  ~InLanguage() { fq::texts::SetLanguageIndex(fq::texts::kEnglish); }
};

TEST(ResultMessages, WorkerResultsInBothLanguages) {
  struct Case {
    std::int32_t code;
    int language;
    std::optional<UserMessage> expected;
  };
  // The part name contains %s on purpose. It must come out unchanged in the text, which shows that
  // the name is inserted as data and never read as a format.
  const Case cases[] = {
      {0, fq::texts::kEnglish,
       UserMessage{"Update Target ok !", "flashquill", MessageIcon::Information}},
      {0, fq::texts::kChinese,
       UserMessage{"更新目标成功 !", "flashquill", MessageIcon::Information}},
      {0x2000000B, fq::texts::kEnglish,
       UserMessage{"Target is not \"KDR%s1\" !", "flashquill", MessageIcon::None}},
      {0x2000000B, fq::texts::kChinese,
       UserMessage{"目标芯片非 \"KDR%s1\" !", "flashquill", MessageIcon::None}},
      {0x20000007, fq::texts::kEnglish,
       UserMessage{"Carrow is not found !", "flashquill", MessageIcon::Error}},
      {0x20000014, fq::texts::kChinese,
       UserMessage{"不支持旧版本的Carrow硬件！", "flashquill", MessageIcon::Error}},
      // Keys without a row show nothing.
      {0x2000000D, fq::texts::kEnglish, std::nullopt},
      {0x20000013, fq::texts::kChinese, std::nullopt},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << test.code << " language " << test.language);
    InLanguage language(test.language);
    // No success key is passed, so the zero rows also pin the default, which is the Update Target
    // text.
    EXPECT_EQ(ResultMessage(test.code, "KDR%s1", "flashquill"), test.expected);
  }
}

// A success names the operation that succeeded; a failure reads the same
// whichever operation failed.
TEST(ResultMessages, SuccessTextFollowsTheOperation) {
  struct Case {
    std::int32_t code;
    std::int32_t successKey;
    int language;
    const char* text;
  };
  // The last row pairs the off-line key with a failing code and still expects the failure's own
  // text: the key matters only when the code is 0.
  const Case cases[] = {
      {0, fq::texts::kMsgOffLineModeOk, fq::texts::kEnglish, "Off-Line Mode ok !"},
      {0, fq::texts::kMsgOffLineModeOk, fq::texts::kChinese, "脱机模式设置成功 !"},
      {0, fq::texts::kMsgUpdateTargetOk, fq::texts::kChinese, "更新目标成功 !"},
      {0x20000006, fq::texts::kMsgOffLineModeOk, fq::texts::kEnglish,
       "Program off-line info failed !"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.text);
    InLanguage language(test.language);
    const auto message = fq::job::ResultMessage(test.code, "KDR1", "flashquill", test.successKey);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->text, test.text);
  }
}

TEST(ResultMessages, PlatformErrorsShowTheCodeAndTheSystemText) {
  // EACCES is 13 on Linux, so the code is padded to four digits as 0x000D. The caption handed in
  // is not used for such a code.
  const auto denied = ResultMessage(EACCES, "KDR1", "flashquill");
  ASSERT_TRUE(denied.has_value());
  EXPECT_EQ(denied->text, "Error code = 0x000D\n" + platform::SystemErrorText(EACCES));
  EXPECT_FALSE(platform::SystemErrorText(EACCES).empty());
  EXPECT_EQ(denied->caption, "");  // the platform's default caption
  EXPECT_EQ(denied->icon, MessageIcon::Error);

  // Four digits are a minimum and not a limit, so 0x12345 keeps all five. Called directly, the
  // function does use the caption it is given.
  const auto wide = SystemErrorMessage(0x12345, "Caption");
  ASSERT_TRUE(wide.has_value());
  // A code the system knows no text for shows the look-up's own failure.
  EXPECT_EQ(wide->text, "Error code = 0x12345\n" + platform::SystemErrorText(EINVAL));
  EXPECT_EQ(wide->caption, "Caption");
}

TEST(ResultMessages, CheckIdAnswersNameThePart) {
  struct Case {
    std::int32_t answer;
    int language;
    const char* part;
    fq::job::UserMessage expected;
  };
  // Answers 0, 1 and 2 have their own text and icon. Both 7 and -1 fall to the unexpected error,
  // so values above and below the known range are covered.
  const Case cases[] = {
      {0,
       fq::texts::kEnglish,
       "KDR1016A",
       {"KDR1016A : PASS !", "Check ID", MessageIcon::Information}},
      {1,
       fq::texts::kEnglish,
       "KDR1016A",
       {"KDR1016A : IC is Locked!", "Check ID", MessageIcon::Warning}},
      {2, fq::texts::kEnglish, "KDR0859", {"KDR0859 : ID fail !", "Check ID", MessageIcon::Error}},
      {7,
       fq::texts::kEnglish,
       "KDR0859",
       {"KDR0859 : Unexpected Error !", "Check ID", MessageIcon::Error}},
      {-1,
       fq::texts::kEnglish,
       "KDR0859",
       {"KDR0859 : Unexpected Error !", "Check ID", MessageIcon::Error}},
      {0,
       fq::texts::kChinese,
       "KDR1016A",
       {"KDR1016A : 通过 !", "ID检测", MessageIcon::Information}},
      {2, fq::texts::kChinese, "KDR1016A", {"KDR1016A : ID错误 !", "ID检测", MessageIcon::Error}},
      // Without a part name there is nothing to lead with.
      {0, fq::texts::kEnglish, "", {"PASS !", "Check ID", MessageIcon::Information}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message()
                 << test.answer << " language " << test.language << " part " << test.part);
    InLanguage language(test.language);
    EXPECT_EQ(fq::job::CheckIdMessage(test.answer, test.part), test.expected);
  }
}

TEST(ResultMessages, ChipChecksumShowsTheLowSixteenBits) {
  {
    // The block ends this guard, and with it the reset to English, before the Chinese guard below
    // is made.
    InLanguage language(fq::texts::kEnglish);
    EXPECT_EQ(
        ChipChecksumMessage(0x1ABCD),
        (UserMessage{"Chip Checksum : 0xABCD", "Read Chip Checksum", MessageIcon::Information}));
    // Small values are padded to four digits: 0x0F shows as 0x000F. The case above drops the
    // leading 1 of 0x1ABCD, unlike the error code, which keeps its fifth digit.
    EXPECT_EQ(ChipChecksumMessage(0x0F).text, "Chip Checksum : 0x000F");
  }
  InLanguage language(fq::texts::kChinese);
  EXPECT_EQ(ChipChecksumMessage(0x12).text, "芯片校验和 : 0x0012");
  EXPECT_EQ(ChipChecksumMessage(0x12).caption, "读取芯片校验和");
}

TEST(ResultMessages, ReportResultShowsOrStaysSilent) {
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scope(&messages);
  int owner = 0;
  // This code has no row in the message table, so nothing may reach the service. The count of one
  // after the next call confirms that it was not merely delayed.
  ReportResult(&owner, 0x2000000D, "KDR1", "flashquill");
  EXPECT_TRUE(messages.shown_.empty());
  ReportResult(&owner, 0x2000000B, "KDR1", "flashquill");
  ASSERT_EQ(messages.shown_.size(), 1u);
  EXPECT_EQ(messages.shown_[0].text, "Target is not \"KDR1\" !");
  EXPECT_EQ(messages.shown_[0].icon, MessageIcon::None);
  ShowSystemError(&owner, "Save", EACCES);
  ASSERT_EQ(messages.shown_.size(), 2u);
  EXPECT_EQ(messages.shown_[1].caption, "Save");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // text after the line break comes from the system and is left unchecked.
  EXPECT_EQ(messages.shown_[1].text.rfind("Error code = 0x000D\n", 0), 0u);
}

}  // namespace
}  // namespace fq::job
