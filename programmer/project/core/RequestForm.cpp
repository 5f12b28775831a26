/*
 * Draws the request form as fixed texts and lines at column and row positions on a character grid.
 * A small writer turns each position into device units, so the drawing steps deal only in cells.
 * The record's 8-bit texts are converted for display on the way, and option values are looked up
 * in the part's own option table. The blocks share only the writer, so a row moved in one must be
 * matched by hand in the frame lines, which are drawn last.
 */
#include "RequestForm.h"

#include "CodePage.h"
#include "RecordFields.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fq::project {

namespace {

constexpr int kListSlots = 6;
constexpr int kCheckSlots = 14;
constexpr const char* kPlaceholder = "\xE2\x80\x94";  // em dash

// 8-bit record texts become display text; bytes that are no text show as
// U+FFFD rather than reaching the painter raw.
std::string Display(std::string_view ansi) {
  return platform::WideToAnsi(platform::AnsiToWide(ansi));
}

// printf's "%Ns" counted in characters, not bytes.
std::string PadLeft(std::string_view text, std::size_t width) {
  // The count is in UTF-16 units: the three-byte dash counts as one, so padding it to 8 adds seven
  // spaces and the colons line up in a fixed-pitch font. Longer text is returned whole.
  const std::size_t length = platform::Utf8ToUtf16(text).size();
  return length >= width ? std::string(text) : std::string(width - length, ' ') + std::string(text);
}

std::string Format(const char* format, unsigned a) {
  char text[32];
  std::snprintf(text, sizeof text, format, a);
  return text;
}

const OptionEntry* FindOption(const PartRecord& part, std::int32_t key) {
  for (const OptionEntry& entry : part.options) {
    if (entry.present == -1)
      break;
    if (entry.key == key)
      return &entry;
  }
  return nullptr;
}

class FormWriter {
 public:
  FormWriter(FormCanvas& canvas, int a, int b) : canvas_(canvas), a_(a), b_(b) {}
  void Text(double col, double row, std::string_view text) {
    canvas_.TextOut(FormX(col, a_), FormY(row, b_), text);
  }
  void Line(double col1, double row1, double col2, double row2) {
    canvas_.Line(FormX(col1, a_), FormY(row1, b_), FormX(col2, a_), FormY(row2, b_));
  }

 private:
  FormCanvas& canvas_;
  int a_;
  int b_;
};

void DrawHeaderAndTable(FormWriter& w, const TargetContext& ctx, const PartRecord& part) {
  w.Text(40, 4, "velquor VQP3.0 Request Form v1.2");
  w.Text(10, 7, "To      :");
  w.Text(21, 7, Display(adapter::ReadRecordField(ctx.formTo)));
  w.Text(10, 9, "From    :");
  w.Text(21, 9, Display(adapter::ReadRecordField(ctx.formFrom)));
  w.Text(10, 11, "Part No :");
  w.Text(21, 11, Display(adapter::ReadRecordField(ctx.formPartNo)));
  w.Text(15, 14, "MCU Body");
  w.Text(34, 14, Display(adapter::ReadRecordField(ctx.partName)));
  w.Text(15, 16, "VQP File Name");
  w.Text(34, 16, Display(adapter::ReadRecordField(ctx.projectPath)));
  w.Text(15, 18, "Code File Name");
  w.Text(34, 18, Display(adapter::ReadRecordField(ctx.codeFileName)));
  w.Text(15, 20, "ISP Code Name");
  w.Text(34, 20, Display(adapter::ReadRecordField(ctx.ispFileName)));
  w.Text(15, 22, "Code Size");
  w.Text(34, 22, std::to_string(ctx.codeSize));
  w.Text(56, 22, "Code Checksum");
  w.Text(75, 22, Format("0x%04X", ctx.codeChecksum));

  char text[64];
  w.Text(15, 24, "VQP Save Time");
  // The first element counts from 2000: 24 prints as 2024.
  std::snprintf(text, sizeof text, "%d/%02d/%02d %02d:%02d:%02d", ctx.saveTime[0] + 2000,
                ctx.saveTime[1], ctx.saveTime[2], ctx.saveTime[3], ctx.saveTime[4],
                ctx.saveTime[5]);
  w.Text(34, 24, text);
  w.Text(56, 24, "Random Key");
  const std::uint32_t key = ctx.randomKey;
  // High byte first: 0x1A2B3C4D prints as 1A-2B-3C-4D.
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X", (key >> 24) & 0xFFu, (key >> 16) & 0xFFu,
                (key >> 8) & 0xFFu, key & 0xFFu);
  w.Text(75, 24, text);
  w.Text(15, 26, "Customer ID");
  w.Text(34, 26, Format("%02X", ctx.customerId));
  w.Text(56, 26, "ATPG Key");
  std::snprintf(text, sizeof text, "%02X-%02X", (ctx.atpgKey >> 8) & 0xFFu, ctx.atpgKey & 0xFFu);
  w.Text(75, 26, text);
  if (part.customerStringSupport == 1) {
    w.Text(15, 28, "Customer String");
    w.Text(34, 28, Display(adapter::ReadRecordBytes(ctx.customerString)));
  }
  w.Text(15, 30, "Option");
}

void DrawOptions(FormWriter& w, const TargetContext& ctx, const PartRecord& part) {
  int lists = 0;
  int checks = 0;
  for (const OptionValue& slot : ctx.options) {
    if (slot.index == -1)
      break;
    // Key 0 only skips the slot while index -1 ends the walk, so used slots may follow a gap.
    if (slot.key == 0)
      continue;
    const OptionEntry* entry = FindOption(part, slot.key);
    if (entry == nullptr)
      continue;
    const std::string name = Display(adapter::ReadRecordField(entry->name));
    // The counters advance only for what is drawn, so skipped slots leave no hole on the form. A
    // seventh list or a fifteenth check is dropped, since the grid has no cell for it.
    if (entry->kind == OPTION_LIST && lists < kListSlots) {
      const int n = lists++;
      // Three per column: n 0 to 2 take rows 32 to 34 at column 17, and n 3 to 5 the same rows at
      // column 58, as 29 + 3 is 32.
      const double col = n < 3 ? 17 : 58;
      const double row = n < 3 ? 32 + n : 29 + n;
      w.Text(col, row, PadLeft(name, 15) + " :");
      w.Text(col + 18, row, Display(ListOptionValueText(*entry, slot.value, part.unitSize)));
    } else if (entry->kind == OPTION_CHECK && checks < kCheckSlots) {
      const int i = checks++;
      // Seven per column: i = 9 lands at column 68, row 38, level with i = 2.
      const double col = i < 7 ? 27 : 68;
      const double row = i < 7 ? 36 + i : 29 + i;
      w.Text(col, row, PadLeft(name, 8) + " :");
      w.Text(col + 11, row, slot.value == 1 ? "V" : "");
    }
  }
  // Both filling loops carry on from the counts reached above and repeat the position formulas, so
  // a change to one copy must be made in the other.
  for (int n = lists; n < kListSlots; ++n) {
    const double col = n < 3 ? 17 : 58;
    const double row = n < 3 ? 32 + n : 29 + n;
    w.Text(col, row, PadLeft(kPlaceholder, 15) + " :");
    w.Text(col + 18, row, kPlaceholder);
  }
  for (int i = checks; i < kCheckSlots; ++i) {
    const double col = i < 7 ? 27 : 68;
    const double row = i < 7 ? 36 + i : 29 + i;
    w.Text(col, row, PadLeft(kPlaceholder, 8) + " :");
    w.Text(col + 11, row, kPlaceholder);
  }
}

void DrawLiability(FormWriter& w) {
  static const char* const kLines[] = {
      "1.  Please help confirm if the above code information is the same as the one",
      "    you offered before.",
      "2.  velquor only provides the MCU (HW) and device programming service. velquor",
      "    won't bear any responsibility if the content of code infringes upon any",
      "    Intellectual Property.",
      "3.  velquor shall have, at its sole discretion, the right to settle or defend",
      "    any suit. Purchaser shall provide velquor with adequate information,",
      "    assistance and collaboration as may be necessary in the settlement or",
      "    defense of a suit.",
  };
  w.Text(10, 48, "Liability :");
  // The nine lines take rows 50 to 58; three more would run into the signature row at 61.
  int row = 50;
  for (const char* line : kLines)
    w.Text(10, row++, line);
  w.Text(10, 61, "Customer's approved    :");
  w.Text(57, 61, "Date :");
  w.Text(10, 63, "velquor representative :");
  w.Text(57, 63, "Date :");
}

void DrawLines(FormWriter& w) {
  w.Line(20, 8, 50, 8);
  w.Line(20, 10, 50, 10);
  w.Line(20, 12, 50, 12);
  w.Line(13, 13.5, 95, 13.5);
  w.Line(95, 13.5, 95, 45.5);
  w.Line(95, 45.5, 13, 45.5);
  w.Line(13, 45.5, 13, 13.5);
  w.Line(33, 13.5, 33, 29.5);
  // The rules fall on half rows, between a text in row 14 and the next in row 16. Steps of 2 from
  // 15.5 are exact in a double, so the rule at 29.5 is reached.
  for (double r = 15.5; r <= 29.5; r += 2)
    w.Line(13, r, 95, r);
  // Only rows 22, 24 and 26 hold a second name and value, so these extra dividers stop at 27.5.
  for (double r = 21.5; r < 27.5; r += 2) {
    w.Line(54, r, 54, r + 2);
    w.Line(74, r, 74, r + 2);
  }
  w.Line(54, 35.5, 54, 43.5);
  w.Line(35, 62, 55, 62);
  w.Line(64, 62, 84, 62);
  w.Line(35, 64, 55, 64);
  w.Line(64, 64, 84, 64);
}

}  // namespace

int FormX(double col, int a) {
  return static_cast<int>(static_cast<double>(a) * col);
}

int FormY(double row, int b) {
  // With b = 15, row 13.5 is 202.5 and becomes 202.
  return static_cast<int>(static_cast<double>(b) * row);
}

std::string ListOptionValueText(const OptionEntry& entry, std::int32_t value,
                                std::int32_t unitSize) {
  const std::string name = adapter::ReadRecordField(entry.name);
  char text[48];
  if (name == "ISP-memory" || name == "IAP-memory") {
    // With 512-byte units a size can end in half a kilobyte: 1536 reads 1.5 k, where the shift
    // below would give 1 k.
    if (unitSize == 512)
      std::snprintf(text, sizeof text, "%.1f k",
                    static_cast<double>(static_cast<float>(value) / 1024.0f));
    else
      std::snprintf(text, sizeof text, "%d k", value >> 10);
    return text;
  }
  // Choices have the form text,number|text,number: for Off,0|On,1 the value 1 returns On.
  const std::string choices(adapter::OptionChoicesText(entry));
  std::size_t pos = 0;
  while (pos < choices.size()) {
    const std::size_t comma = choices.find(',', pos);
    if (comma == std::string::npos)
      break;
    // The last choice needs no bar: the end of the text closes it, and pos then moves past the
    // size, which ends the loop.
    std::size_t bar = choices.find('|', comma + 1);
    if (bar == std::string::npos)
      bar = choices.size();
    const std::string number = choices.substr(comma + 1, bar - comma - 1);
    const unsigned long parsed = std::strtoul(number.c_str(), nullptr, 10);
    // Both sides are compared as unsigned 32-bit numbers, so a value of -1 matches 4294967295.
    if (static_cast<std::uint32_t>(parsed) == static_cast<std::uint32_t>(value))
      return choices.substr(pos, comma - pos);
    pos = bar + 1;
  }
  return {};
}

void DrawRequestForm(FormCanvas& canvas, const TargetContext& ctx, const PartRecord& part, int a,
                     int b) {
  FormWriter w(canvas, a, b);
  DrawHeaderAndTable(w, ctx, part);
  DrawOptions(w, ctx, part);
  DrawLiability(w);
  DrawLines(w);
}

}  // namespace fq::project
