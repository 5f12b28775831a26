/*
 * Checks the request form's layout without drawing it: DrawRequestForm writes to a canvas that
 * records texts and lines with their coordinates. The fixture prepares a part with five options
 * and a matching context, and Draw() records a fresh form from them, so a test can change either
 * one and draw again. Expected positions are grid columns times kA and rows times kB. The last
 * test calls ListOptionValueText directly for size and choice texts.
 */
#include "ProjectFixtures.h"
#include "RecordFields.h"
#include "RequestForm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <tuple>

namespace fq::project {
namespace {

// The dash as UTF-8: one character but three bytes, which matters where names are padded to a
// width.
const std::string kDash = "\xE2\x80\x94";

struct Recorded : FormCanvas {
  struct Text {
    int x;
    int y;
    std::string text;
  };
  std::vector<Text> texts;
  std::vector<std::tuple<int, int, int, int>> lines;
  void TextOut(int x, int y, std::string_view utf8) override {
    // Copies the text, since the view may point at a string that is gone after the call.
    texts.push_back({x, y, std::string(utf8)});
  }
  void Line(int x1, int y1, int x2, int y2) override { lines.emplace_back(x1, y1, x2, y2); }

  // The text drawn at (x, y); "<none>" when nothing is.
  std::string At(int x, int y) const {
    // The position must match exactly. An empty text that was drawn returns "", which tells it
    // apart from nothing drawn.
    for (const Text& t : texts) {
      if (t.x == x && t.y == y)
        return t.text;
    }
    return "<none>";
  }
  bool HasText(const std::string& text) const {
    for (const Text& t : texts) {
      if (t.text == text)
        return true;
    }
    return false;
  }
  // The end points must come in the order they were drawn; the same line drawn backwards is not
  // found.
  bool HasLine(int x1, int y1, int x2, int y2) const {
    for (const auto& line : lines) {
      if (line == std::make_tuple(x1, y1, x2, y2))
        return true;
    }
    return false;
  }
};

// a = 7 and b = 15, so half rows truncate (13.5 * 15 = 202.5 -> 202).
constexpr int kA = 7;
constexpr int kB = 15;

class RequestFormTest : public ::testing::Test {
 protected:
  // The order matters: options go into the part first, SelectInContext then copies their defaults
  // and clears the rest, and the project's own values come last. All five options are present, so
  // slot and position agree.
  RequestFormTest() {
    part = fqtest::MakePart("KDR32F", 4, 14, 0x8000);
    fqtest::AddOption(part, 0, OPTION_LIST, "ISP-memory", 1, 4096);
    fqtest::AddOption(part, 1, OPTION_LIST, "CLK", 2, 1, clock.handle());
    fqtest::AddOption(part, 2, OPTION_CHECK, "WDT", 3, 0);
    fqtest::AddOption(part, 3, OPTION_CHECK, "LVR", 4, 1);
    fqtest::AddOption(part, 4, OPTION_CHECK, "BOOT_MS", 5, 0);
    fqtest::SelectInContext(ctx, part);
    // CLK moves from its default 1, which reads "A", to 2, which reads "B", so the form must take
    // the context's value and not the default.
    ctx.options[1].value = 2;
    ctx.options[2].value = 1;
    ctx.options[3].value = 0;  // LVR off, against its default
    std::strcpy(ctx.formTo, "Ann");
    std::strcpy(ctx.projectPath, "/home/u/jobs/motor.vqp");
    ctx.codeSize = 4096;
    ctx.codeChecksum = 0x1A2B;
    // Year since 2000, month, day, hour, minute and second; the form shows them as 2025/03/05
    // 09:04:07.
    const std::uint8_t saved[6] = {25, 3, 5, 9, 4, 7};
    std::memcpy(ctx.saveTime, saved, 6);
    ctx.randomKey = 0x12345678;
    ctx.atpgKey = 0xABCD;
    ctx.customerId = 0x0C;
    std::memcpy(ctx.customerString, "CUST", 4);
  }

  Recorded Draw() {
    Recorded canvas;
    DrawRequestForm(canvas, ctx, part, kA, kB);
    return canvas;
  }

  // Declared before part, whose CLK option holds its handle, so the text is there first and goes
  // last.
  fqtest::ChoicesBlock clock{"A,1|B,2|"};
  PartRecord part{};
  TargetContext ctx{};
};

TEST_F(RequestFormTest, TextsAndValuesAtTheirGridPositions) {
  const Recorded form = Draw();
  EXPECT_EQ(form.At(40 * kA, 4 * kB), "velquor VQP3.0 Request Form v1.2");
  EXPECT_EQ(form.At(21 * kA, 7 * kB), "Ann");
  EXPECT_EQ(form.At(34 * kA, 14 * kB), "KDR32F");
  EXPECT_EQ(form.At(34 * kA, 16 * kB), "/home/u/jobs/motor.vqp");
  EXPECT_EQ(form.At(34 * kA, 22 * kB), "4096");
  EXPECT_EQ(form.At(75 * kA, 22 * kB), "0x1A2B");
  EXPECT_EQ(form.At(34 * kA, 24 * kB), "2025/03/05 09:04:07");
  // The key is shown byte by byte from the high end: 0x12345678 becomes 12-34-56-78.
  EXPECT_EQ(form.At(75 * kA, 24 * kB), "12-34-56-78");
  EXPECT_EQ(form.At(34 * kA, 26 * kB), "0C");
  EXPECT_EQ(form.At(75 * kA, 26 * kB), "AB-CD");
  EXPECT_EQ(form.At(10 * kA, 63 * kB), "velquor representative :");
  EXPECT_EQ(form.At(57 * kA, 63 * kB), "Date :");
  // No customer string support: neither label nor value.
  EXPECT_EQ(form.At(15 * kA, 28 * kB), "<none>");
  EXPECT_EQ(form.At(34 * kA, 28 * kB), "<none>");
}

TEST_F(RequestFormTest, LinesOnTheGridWithHalfRowsTruncated) {
  // The literal numbers are half rows cut to whole pixels, for example 45.5 * 15 = 682.5 -> 682
  // and 29.5 * 15 = 442.5 -> 442.
  const Recorded form = Draw();
  EXPECT_TRUE(form.HasLine(20 * kA, 8 * kB, 50 * kA, 8 * kB));
  EXPECT_TRUE(form.HasLine(13 * kA, 202, 95 * kA, 202));  // 13.5
  EXPECT_TRUE(form.HasLine(95 * kA, 202, 95 * kA, 682));  // to 45.5
  EXPECT_TRUE(form.HasLine(33 * kA, 202, 33 * kA, 442));  // to 29.5
  EXPECT_TRUE(form.HasLine(13 * kA, 442, 95 * kA, 442));  // 29.5 without customer string
  EXPECT_TRUE(form.HasLine(74 * kA, 382, 74 * kA, 412));  // 25.5 to 27.5
  EXPECT_TRUE(form.HasLine(54 * kA, 532, 54 * kA, 652));  // 35.5 to 43.5
  EXPECT_TRUE(form.HasLine(64 * kA, 64 * kB, 84 * kA, 64 * kB));
}

TEST_F(RequestFormTest, CustomerStringShownForFlaggedParts) {
  part.customerStringSupport = 1;
  const Recorded form = Draw();
  EXPECT_EQ(form.At(15 * kA, 28 * kB), "Customer String");
  EXPECT_EQ(form.At(34 * kA, 28 * kB), "CUST");
  // All 16 bytes when no zero ends it.
  std::memcpy(ctx.customerString, "0123456789ABCDEF", 16);
  // The sixteen characters leave no room for a NUL, so the reader must stop at the field's length.
  EXPECT_EQ(Draw().At(34 * kA, 28 * kB), "0123456789ABCDEF");
}

TEST_F(RequestFormTest, OptionsWithTheirPlaceholders) {
  const Recorded form = Draw();
  // List options: ISP-memory in kilobytes, CLK by its choice number.
  EXPECT_EQ(form.At(17 * kA, 32 * kB), "     ISP-memory :");
  EXPECT_EQ(form.At(35 * kA, 32 * kB), "4 k");
  EXPECT_EQ(form.At(17 * kA, 33 * kB), "            CLK :");
  EXPECT_EQ(form.At(35 * kA, 33 * kB), "B");
  // List names are right-aligned to 15 characters: 14 spaces and the dash here, 5 spaces and
  // "ISP-memory" above. Padding by bytes would leave the dash two columns short.
  const std::string listDash = std::string(14, ' ') + kDash + " :";
  EXPECT_EQ(form.At(17 * kA, 34 * kB), listDash);
  EXPECT_EQ(form.At(35 * kA, 34 * kB), kDash);
  // The right half of the list area has no options left to show, so its three rows hold
  // placeholders.
  for (int row = 32; row <= 34; ++row) {
    EXPECT_EQ(form.At(58 * kA, row * kB), listDash) << row;
    EXPECT_EQ(form.At(76 * kA, row * kB), kDash) << row;
  }
  // Check options: V for value 1 only.
  EXPECT_EQ(form.At(27 * kA, 36 * kB), "     WDT :");
  EXPECT_EQ(form.At(38 * kA, 36 * kB), "V");
  EXPECT_EQ(form.At(27 * kA, 37 * kB), "     LVR :");
  // LVR is off, so its value is drawn as an empty text, not as the dash of an unused slot.
  EXPECT_EQ(form.At(38 * kA, 37 * kB), "");
  EXPECT_EQ(form.At(27 * kA, 38 * kB), " BOOT_MS :");
  const std::string checkDash = std::string(7, ' ') + kDash + " :";
  // Three of the 14 check slots are in use. Slots 3 to 6 continue the left column at rows 39 to
  // 42; slots 7 to 13 fill the right one, where 29 + 7 = 36 is again the first row.
  for (int i = 3; i < 14; ++i) {
    const int col = i < 7 ? 27 : 68;
    const int row = i < 7 ? 36 + i : 29 + i;
    EXPECT_EQ(form.At(col * kA, row * kB), checkDash) << i;
    EXPECT_EQ(form.At((col + 11) * kA, row * kB), kDash) << i;
  }
}

TEST_F(RequestFormTest, MemorySizesAndChoiceTexts) {
  OptionEntry isp{};
  std::strcpy(isp.name, "ISP-memory");
  // The third argument decides the form: 512 brings one decimal, so 1536 / 1024 reads "1.5 k",
  // while 1024 and 0 give whole kilobytes.
  EXPECT_EQ(ListOptionValueText(isp, 4096, 1024), "4 k");
  EXPECT_EQ(ListOptionValueText(isp, 4096, 512), "4.0 k");
  EXPECT_EQ(ListOptionValueText(isp, 1536, 512), "1.5 k");
  std::strcpy(isp.name, "IAP-memory");
  EXPECT_EQ(ListOptionValueText(isp, 2048, 0), "2 k");

  fqtest::ChoicesBlock hex{"Low,0x10|High,16|"};
  OptionEntry list{};
  // In lower case the name gets no size treatment, so the value is looked up among the choices
  // instead.
  std::strcpy(list.name, "isp-memory");  // the names match exactly only
  list.choices = hex.handle();
  // Numbers are decimal here: "0x10" reads as 0.
  EXPECT_EQ(ListOptionValueText(list, 16, 0), "High");
  EXPECT_EQ(ListOptionValueText(list, 0, 0), "Low");
  // A value that matches no choice gives an empty text.
  EXPECT_EQ(ListOptionValueText(list, 7, 0), "");
}

}  // namespace
}  // namespace fq::project
