/*
 * Exercises the off-line command from button click to operation, and the rules that turn dialog
 * text into the context's serial and counter fields. The command tests drive ProjectCommands
 * against fakes: the adapter answers whether the mode is supported, the window lends out the Busy
 * flag, the prompts stand in for the dialog, and the window then records the operation. The
 * settings tests need no fixture; they feed typed text to the checking functions and compare the
 * answers row by row. The last one stores dialog values in a context and reads them back.
 */
#include "FakeAdapter.h"
#include "OffLineSettings.h"
#include "ProjectCommands.h"
#include "ProjectFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace fq::project {
namespace {

using fq::adapter::AdapterFunction;
using fqtest::FakePrompts;
using fqtest::FakeWindow;

class OffLineCommandTest : public ::testing::Test {
 protected:
  // Passes commands the state, window, prompts and path, which are declared before it and so are
  // built earlier and destroyed later.
  OffLineCommandTest() : commands(state, window, prompts, saveVqpPath) {
    part = fqtest::MakePart("P64", 7, 14, 0x10000);
    state.CurrentPart = &part;
    fqtest::SelectInContext(state.ctx, part);
    adapter.offLineSupported_ = 1;
    // Without this pointer TakeBusy() would still succeed but set no flag, and the Busy
    // expectations would fail.
    window.state = &state;
  }

  fq::adapter::TargetState state;
  FakeWindow window;
  FakePrompts prompts;
  std::string saveVqpPath;
  ProjectCommands commands;
  PartRecord part{};
  fq::adapter::FakeAdapter adapter;
};

TEST_F(OffLineCommandTest, UnsupportedDisablesTheButtonSilently) {
  adapter.offLineSupported_ = 0;
  commands.OffLineCommand();
  // The optional starts empty, and an empty optional does not equal false, so this also proves
  // that the window was told.
  EXPECT_EQ(window.offLineEnabled, false);
  EXPECT_EQ(prompts.offLineShown, 0);
  EXPECT_FALSE(state.Busy);
}

TEST_F(OffLineCommandTest, DialogStartsAtTheTopOfA64KiBFlash) {
  TargetContext seen{};
  // Runs inside EditOffLineSettings, so it sees the context as the dialog gets it, before the
  // cancel answer goes back.
  prompts.onOffLine = [&](TargetContext& ctx) {
    seen = ctx;
    EXPECT_TRUE(state.Busy);
  };
  commands.OffLineCommand();
  // The last 16-byte block of a 0x10000-byte flash starts at 0x10000 - 0x10 = 0xFFF0 and ends at
  // 0xFFFF.
  EXPECT_EQ(prompts.maxStart, 0xFFF0u);
  EXPECT_EQ(seen.serialAddress, 0xFFF0u);
  const OffLineValues values = OffLineValuesFrom(seen);
  EXPECT_EQ(values.startAddress, "0000FFF0");
  EXPECT_EQ(values.endAddress, "0000FFFF");
  // Cancelled: no operation, Busy released.
  EXPECT_TRUE(window.calls.empty());
  EXPECT_FALSE(state.Busy);
}

TEST_F(OffLineCommandTest, OkRunsTheOperationOnceAndASecondClickDoesNothing) {
  prompts.offLineAccepts = true;
  // The nested click finds Busy taken and must return before the dialog. If it got through, it
  // would start the operation again, which would click again, without end.
  window.onRunOffLine = [&] {
    EXPECT_TRUE(state.Busy);
    // The user presses the button again while the worker runs.
    commands.OffLineCommand();
  };
  commands.OffLineCommand();
  EXPECT_EQ(prompts.offLineShown, 1);
  EXPECT_EQ(window.calls, std::vector<std::string>{"RunOffLineOperation"});
  EXPECT_FALSE(state.Busy);
  // The support check comes before the Busy check, both times.
  EXPECT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::IsSupportOffLineMode), 2);
}

// While typing, only a full 8-digit address is rounded; on OK the address
// is final and any that the adapter cannot take is rounded.
TEST(OffLineSettings, StartAddressEditsAndOk) {
  struct Case {
    bool onOk;
    const char* typed;
    std::optional<std::string> replacement;
    bool beep;
    const char* end;
  };
  // An end address is the start in effect plus 0xF: "1002" is left alone while typing, so it ends
  // at 0x1011, but OK rounds it to 0x1000 and the end becomes 0x100F. A start above the limit
  // 0xFFF0 is pulled down to it even at four digits, as "FFFF" shows. Empty text counts as 0.
  const Case cases[] = {
      {false, "00001002", "00001000", true, "0000100F"},
      {false, "1002", std::nullopt, false, "00001011"},
      {false, "00001000", std::nullopt, false, "0000100F"},
      {false, "FFFF", "0000FFF0", true, "0000FFFF"},
      {false, "", std::nullopt, false, "0000000F"},
      {true, "1002", "00001000", true, "0000100F"},
      {true, "3", "00000000", true, "0000000F"},
      {true, "1000", std::nullopt, false, "0000100F"},
      {true, "FFF3", "0000FFF0", true, "0000FFFF"},
      {true, "10000", "0000FFF0", true, "0000FFFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.typed << (c.onOk ? " on OK" : " typed"));
    const StartAddressAnswer answer =
        c.onOk ? StartAddressOnOk(c.typed, 0xFFF0) : StartAddressEdited(c.typed, 0xFFF0);
    EXPECT_EQ(answer.replacement, c.replacement);
    EXPECT_EQ(answer.beep, c.beep);
    EXPECT_EQ(answer.endAddress, c.end);
  }
}

TEST(OffLineSettings, MaxCounterValidation) {
  struct Case {
    const char* text;
    bool valid;
    std::uint16_t value;
    const char* message;
    bool replaced;
  };
  // 65534 is the highest value taken. The 23-digit row would overflow a 64-bit integer and must be
  // refused as too large, not wrapped into range. Empty text gets its own message and no
  // replacement.
  const Case cases[] = {
      {"0", true, 0, "", false},
      {"65534", true, 65534, "", false},
      {"", false, 0, "Enter a positive integer.", false},
      {"65535", false, 0, "Enter an integer between 0 and 65534.", true},
      {"99999999999999999999999", false, 0, "Enter an integer between 0 and 65534.", true},
  };
  for (const Case& c : cases) {
    const MaxCounterCheck check = CheckMaxCounter(c.text);
    EXPECT_EQ(check.valid, c.valid) << c.text;
    EXPECT_EQ(check.message, c.message) << c.text;
    // Refused rows carry 0 only as a filler, so their value is not compared.
    if (c.valid) {
      EXPECT_EQ(check.value, c.value) << c.text;
    }
    EXPECT_EQ(check.replacement.has_value(), c.replaced) << c.text;
    if (c.replaced) {
      EXPECT_EQ(*check.replacement, "65534");
      EXPECT_TRUE(check.beep);
    }
  }
}

TEST(OffLineSettings, MaxCounterOnLeavingTheBox) {
  struct Case {
    const char* text;
    std::uint16_t value;
    std::optional<std::string> replacement;
    bool beep;
  };
  // Leaving the box gives no message but settles on a value: blank text brings back the 37 passed
  // in as the earlier value, and a number that is too large becomes 65534 with a beep. Spaces
  // around a valid number are accepted and the text stays as typed.
  const Case cases[] = {
      {"0", 0, std::nullopt, false},   {" 65534 ", 65534, std::nullopt, false},
      {"", 37, "37", false},           {"  ", 37, "37", false},
      {"65535", 65534, "65534", true}, {"99999999999999999999999", 65534, "65534", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const MaxCounterLeave leave = MaxCounterOnLeave(c.text, 37);
    EXPECT_EQ(leave.value, c.value);
    EXPECT_EQ(leave.replacement, c.replacement);
    EXPECT_EQ(leave.beep, c.beep);
  }
}

TEST(OffLineSettings, SerialStringIsFFPaddedAndShownAgain) {
  TargetContext ctx{};
  OffLineValues values = OffLineValuesFrom(ctx);
  values.serialEnabled = false;
  values.autoIncrement = true;
  values.serialString = "AB";
  values.serialNumber = "1A2B";
  values.startAddress = "00001000";
  // The counter is passed as a number of its own; values.maxCounter is still the text made from
  // the empty context, yet 300 is what gets stored.
  StoreOffLineValues(ctx, values, 300);

  const std::array<std::uint8_t, 12> expected = {0x41, 0x42, 0xFF, 0xFF, 0xFF, 0xFF,
                                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(ctx.serialString, expected.data(), 12), 0);
  EXPECT_EQ(ctx.serialEnabled, 0);
  EXPECT_EQ(ctx.serialAutoIncrement, 1);
  EXPECT_EQ(ctx.serialNumber, 0x1A2Bu);
  EXPECT_EQ(ctx.serialAddress, 0x1000u);
  EXPECT_EQ(ctx.maxCounter, 300);

  // Reading back drops the 0xFF pad, so "AB" returns without its ten pad bytes, and the serial
  // number comes back widened to eight digits.
  const OffLineValues shown = OffLineValuesFrom(ctx);
  EXPECT_EQ(shown.serialString, "AB");
  EXPECT_EQ(shown.maxCounter, "300");
  EXPECT_EQ(shown.serialNumber, "00001A2B");

  // Five three-byte characters: four fit the 12 bytes, no pad left.
  values.serialString = "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE7\xAC\xA6\xE4\xB8\xB2";
  // Five characters take 15 bytes; the cut at 12 falls between the fourth and the fifth, so no
  // character is split.
  StoreOffLineValues(ctx, values, 300);
  EXPECT_EQ(std::memcmp(ctx.serialString, values.serialString.data(), 12), 0);
  EXPECT_EQ(OffLineValuesFrom(ctx).serialString, values.serialString.substr(0, 12));
}

}  // namespace
}  // namespace fq::project
