// The caption check the window tests rely on: each kind of fault it must
// report, on small tables built by the dialog builder, and the layouts it
// must accept.
#include "CaptionFit.h"
#include "Dialog.h"
#include "Fonts.h"

#include <gtest/gtest.h>

#include <QDialog>

#include <span>
#include <string>
#include <vector>

namespace platform {
namespace {

using platform::ControlDef;
using platform::ControlKind;

// Builds a dialog from the table and returns its caption faults, one to a line, or an empty string
// if there are none. The font is set before the controls are made, so that captions are measured
// in the dialog font. The dialog is never shown, so the check has to work without that.
std::string Faults(std::span<const ControlDef> table) {
  QDialog dialog;
  dialog.setFont(platform::DialogFont());
  platform::SizeDialog(&dialog, 300, 200);
  platform::CreateControls(&dialog, table);
  std::string text;
  for (const std::string& fault : fqtest::CaptionFaults(&dialog))
    text += fault + "\n";
  return text;
}

TEST(CaptionFit, ReportsEachKindOfFault) {
  struct Case {
    const char* what;
    std::vector<ControlDef> table;
    const char* expected;  // the start of the one fault
  };
  // Each expected text breaks off after words such as "wraps to" or "needs", which leaves the rest
  // of the message open. Where two controls clash, the fault names the one whose caption suffers.
  // In the last case the group spans 5 to 105 across and the label 90 to 170, so the frame's right
  // edge at 105 runs through the label.
  const Case cases[] = {
      {"a one-line text wrapped, its second line cut",
       {{10, ControlKind::Label, {10, 10, 30, 8}, "Chip Checksum 0x"}},
       "control 10 \"Chip Checksum 0x\" (QLabel): wraps to"},
      {"a text that needs a third line in a two-line rectangle",
       {{11, ControlKind::Label, {10, 10, 60, 16}, "one two three four five six seven eight nine"}},
       "control 11 \"one two three four five six seven eight nine\" (QLabel): wraps to"},
      {"a one-line label too narrow",
       {{12, ControlKind::SingleLineLabel, {10, 10, 20, 8}, "Customer String"}},
       "control 12 \"Customer String\" (QLabel): needs"},
      {"a check box too narrow",
       {{13, ControlKind::CheckBox, {10, 10, 40, 8}, "Fill in unused bytes(&I)"}},
       "control 13 \"Fill in unused bytes(&I)\" (QCheckBox): needs"},
      {"a radio button too narrow",
       {{14, ControlKind::RadioButton, {10, 10, 12, 8}, "&FF"}},
       "control 14 \"&FF\" (QRadioButton): needs"},
      {"a push button too narrow for its caption",
       {{15, ControlKind::PushButton, {10, 10, 20, 14}, "Browse(&B)"}},
       "control 15 \"Browse(&B)\" (QPushButton): needs"},
      {"an entry field over the end of a label's caption",
       {{16, ControlKind::Label, {10, 10, 62, 14}, "Address : 0x"},
        {17, ControlKind::Edit, {30, 10, 40, 12}}},
       "control 16 \"Address : 0x\" (QLabel): covered by control 17"},
      {"two captions over each other",
       {{18, ControlKind::Label, {10, 10, 60, 8}, "Start Address"},
        {19, ControlKind::CheckBox, {40, 10, 80, 8}, "Enable"}},
       "control 18 \"Start Address\" (QLabel): covered by control 19"},
      {"a group frame through a caption",
       {{20, ControlKind::GroupBox, {5, 5, 100, 40}},
        {21, ControlKind::Label, {90, 20, 80, 8}, "Half inside"}},
       "control 21 \"Half inside\" (QLabel): crossed by the frame of control 20"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const std::string faults = Faults(test.table);
    // A search backwards from position 0 can match only at the start, so the result is 0 exactly
    // when the faults begin with the expected text.
    EXPECT_EQ(faults.rfind(test.expected, 0), 0u) << faults;
    // The first line feed is also the last character only if there is a single fault. For an empty
    // string both sides would be npos and agree, so the check above is the one that catches a
    // missing report.
    EXPECT_EQ(faults.find('\n'), faults.size() - 1) << "one fault only:\n" << faults;
  }
}

TEST(CaptionFit, AcceptsCaptionsThatShowWhole) {
  // The layouts stay just clear of the faults above. The first label ends at 10 + 80 = 90 and its
  // entry field starts at 92, and the two-line label is 16 units high where the one-line ones have
  // 8. The hidden button lies right over the radio button and would cover its caption if it were
  // visible.
  const ControlDef table[] = {
      {1, ControlKind::Label, {10, 10, 80, 8}, "Address : 0x"},
      {2, ControlKind::Edit, {92, 8, 40, 12}},
      {3, ControlKind::Label, {10, 30, 60, 16}, "Two short lines of text"},
      {4, ControlKind::SingleLineLabel, {10, 50, 80, 8}, "Customer String"},
      {5, ControlKind::PushButton, {10, 70, 50, 14}, "Browse(&B)"},
      // A check box laid on a group's top edge heads it: the frame stops at
      // the check box, so it runs through no caption.
      {6, ControlKind::GroupBox, {5, 90, 150, 40}},
      {7, ControlKind::CheckBox, {10, 90, 100, 8}, "Fill in unused bytes(&I)"},
      {8, ControlKind::RadioButton, {20, 105, 30, 8}, "&00"},
      // Hidden controls keep their captions' fit but cover nothing.
      {9, ControlKind::PushButton, {10, 105, 60, 14}, "Cancel", false},
  };
  // Comparing with an empty string, not just testing for one, makes a failure print the faults
  // that were found.
  EXPECT_EQ(Faults(table), "");
}

}  // namespace
}  // namespace platform
