/*
 * Drives the two hex editor dialogs without showing them: the tests type into the fields, press
 * the buttons and read the message and result. The offset dialog accepts only a hex number below
 * the buffer length. The find dialog gets a callback in place of the editor's search, which
 * records the pattern and direction and returns a prepared hit.
 */
#include <gtest/gtest.h>

#include "CHexDialogs.h"
#include "ControlIds.h"
#include "TextTable.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <string>
#include <vector>

namespace fq::buffer {
namespace {

TEST(GoToOffsetDlg, TakesOnlyAnOffsetInsideTheBuffer) {
  struct Case {
    const char* typed;
    bool accepted;
    const char* message;
  };
  // The limit is exclusive: 100 equals the length 0x100 and is refused, while ff is the last valid
  // offset. The 0x prefix is optional.
  const Case cases[] = {
      {"zz", false, "Type the offset in hex digits."},
      {"", false, "Type the offset in hex digits."},
      {"100", false, "The offset must be below 0x100."},
      {"0x1000", false, "The offset must be below 0x100."},
      {"ff", true, ""},
      {"0x0", true, ""},
  };
  for (const Case& c : cases) {
    CGoToOffsetDlg dialog(0x100);
    dialog.offsetField()->setText(QString::fromLatin1(c.typed));
    dialog.accept();
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.typed;
    EXPECT_EQ(dialog.message().toStdString(), c.message) << c.typed;
    if (c.accepted) {
      uint32_t expected = 0;
      ASSERT_TRUE(hexedit::ParseHexOffset(c.typed, &expected));
      EXPECT_EQ(dialog.offset(), expected) << c.typed;
    }
  }
}

TEST(GoToOffsetDlg, MessagesFollowTheLanguage) {
  fq::texts::SetLanguageIndex(fq::texts::kChinese);
  CGoToOffsetDlg dialog(0x10);
  dialog.offsetField()->setText(QStringLiteral("10"));
  dialog.accept();
  const std::string message = dialog.message().toStdString();
  // The language is shared by the whole process, so it is put back before the checks. The title
  // still reads Chinese because it was set when the dialog was built.
  fq::texts::SetLanguageIndex(fq::texts::kEnglish);
  EXPECT_EQ(message, "偏移必须小于 0x10。");
  EXPECT_EQ(dialog.windowTitle().toStdString(), "转到偏移");
}

// The dialog turns what is typed into a pattern and a direction, and the
// search's outcome into its message; the search itself is the editor's.
TEST(FindBytesDlg, ReadsThePatternAndReportsTheOutcome) {
  struct Call {
    std::vector<uint8_t> pattern;
    bool forward;
  };
  std::vector<Call> calls;
  hexedit::FindHit next;
  // The callback reads next by reference, so each case can set its hit before the click.
  CFindBytesDlg dialog([&](const std::vector<uint8_t>& pattern, bool forward) {
    calls.push_back({pattern, forward});
    return next;
  });

  struct Case {
    const char* typed;
    bool ascii;
    bool backward;
    hexedit::FindHit hit;
    std::vector<uint8_t> pattern;  // empty: no search runs
    const char* message;
  };
  // Hex input may leave out the blanks but not half a pair. The text 12 is searched as the
  // characters '1' and '2' in ASCII mode, not as the byte 0x12.
  const Case cases[] = {
      {"12 3", false, false, {}, {}, "Type hex bytes in pairs, e.g. 12 AB."},
      {"", true, false, {}, {}, "Type the text to find."},
      {"12 ab", false, false, {true, false, 0x1F}, {0x12, 0xAB}, "Found at 0x1F."},
      {"12ab", false, true, {true, true, 0x200}, {0x12, 0xAB}, "Found at 0x200 (search wrapped)."},
      {"Hi", true, false, {}, {'H', 'i'}, "Not found."},
      {"12", true, true, {true, false, 3}, {'1', '2'}, "Found at 0x3."},
  };
  for (const Case& c : cases) {
    calls.clear();
    next = c.hit;
    dialog.textField()->setText(QString::fromLatin1(c.typed));
    // One dialog serves all cases, so mode and direction are both set each time and nothing
    // carries over from the case before.
    dialog.button(c.ascii ? fq::texts::id::kFindAscii : fq::texts::id::kFindHex)->click();
    dialog.button(fq::texts::id::kFindBackward)->setChecked(c.backward);
    dialog.button(fq::texts::id::kFindNext)->click();
    EXPECT_EQ(dialog.message().toStdString(), c.message) << c.typed;
    if (c.pattern.empty()) {
      EXPECT_TRUE(calls.empty()) << c.typed;
      // Refused input must not reach the search, so there is no call to look at.
      continue;
    }
    ASSERT_EQ(calls.size(), 1u) << c.typed;
    EXPECT_EQ(calls[0].pattern, c.pattern) << c.typed;
    EXPECT_EQ(calls[0].forward, !c.backward) << c.typed;
  }
  // Searching reports in place and does not accept the dialog.
  EXPECT_FALSE(dialog.result() == QDialog::Accepted);
}

}  // namespace
}  // namespace fq::buffer
