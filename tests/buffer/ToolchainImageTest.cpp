// Intel HEX written by binutils must read byte for byte like the binary that
// objcopy makes of the same input with gaps filled with 0xFF, and a text
// objcopy refuses must be refused at the line objcopy names.
#include "IntelHex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "Files.h"
#include "HexText.h"
#include "TempDir.h"

namespace fq::buffer {
namespace {

using fqtest::ReadBytes;

int RunTool(const std::string& command) {
  return std::system((command + " 2>&1").c_str());
}

// Runs `command` and gives back its exit status and what it wrote.
int RunTool(const std::string& command, std::string& output) {
  output.clear();
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr)
    return -1;
  char chunk[256];
  while (std::fgets(chunk, sizeof chunk, pipe) != nullptr)
    output += chunk;
  return pclose(pipe);
}

// Built by appending: GCC 12 at -O3 misreads `"'" + temporary + "'"` as an
// overlapping copy (-Wrestrict).
std::string Quoted(const std::filesystem::path& path) {
  std::string quoted(1, '\'');
  quoted += path.string();
  quoted += '\'';
  return quoted;
}

class ToolchainImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(FQ_OBJCOPY).empty())
      GTEST_SKIP() << "binutils (objcopy) not installed";
  }

  // objcopy's binary of `hex`, gaps 0xFF, against ReadIntelHex of the same text.
  void ExpectSameAsObjcopy(const std::filesystem::path& hex) {
    const auto reference = dir_ / "reference.bin";
    ASSERT_EQ(RunTool(std::string(FQ_OBJCOPY) + " -I ihex -O binary --gap-fill 0xff " +
                      Quoted(hex) + " " + Quoted(reference)),
              0);
    const HexReadResult result = ReadIntelHex(ReadBytes(hex), ~std::uint64_t{0});
    ASSERT_EQ(result.status, HexReadStatus::Image);
    const ByteBlock expected = ReadBytes(reference);
    ASSERT_EQ(result.image.size(), expected.size());
    EXPECT_TRUE(result.image == expected);
  }

  fqtest::TempDir dir_;
};

TEST_F(ToolchainImageTest, BinaryConvertedWithExtendedLinearRecords) {
  // 80 KiB placed just below a 64 KiB boundary, so the text carries several
  // extended linear address records.
  ByteBlock data(80 * 1024);
  std::mt19937 random(7);
  for (auto& byte : data)
    byte = static_cast<std::uint8_t>(random());
  const auto bin = dir_ / "data.bin";
  const auto hex = dir_ / "data.hex";
  std::ofstream(bin, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  ASSERT_EQ(RunTool(std::string(FQ_OBJCOPY) + " -I binary -O ihex --change-addresses 0x0800F000 " +
                    Quoted(bin) + " " + Quoted(hex)),
            0);
  std::ifstream text(hex);
  const std::string all((std::istreambuf_iterator<char>(text)), {});
  EXPECT_NE(all.find(":02000004"), std::string::npos);

  ExpectSameAsObjcopy(hex);
  EXPECT_TRUE(ReadIntelHex(ReadBytes(hex), ~std::uint64_t{0}).image == data);
}

TEST_F(ToolchainImageTest, LinkedProgramWithAGapBetweenSections) {
  if (std::string(FQ_AS).empty() || std::string(FQ_LD).empty())
    GTEST_SKIP() << "binutils (as, ld) not installed";
  const auto source = dir_ / "app.s";
  std::ofstream(source) << ".text\n.globl _start\n_start:\n"
                           "  .byte 0x10, 0x20, 0x30\n  .fill 1021, 1, 0x5A\n"
                           ".data\n  .ascii \"calibration table\"\n  .fill 300, 1, 0x00\n";
  const auto object = dir_ / "app.o";
  const auto elf = dir_ / "app.elf";
  const auto hex = dir_ / "app.hex";
  const auto objcopyBinary = dir_ / "app.bin";
  ASSERT_EQ(RunTool(std::string(FQ_AS) + " -o " + Quoted(object) + " " + Quoted(source)), 0);
  ASSERT_EQ(RunTool(std::string(FQ_LD) + " -Ttext=0x8000 -Tdata=0x9123 -o " + Quoted(elf) + " " +
                    Quoted(object)),
            0);
  const std::string sections = " -j .text -j .data ";
  ASSERT_EQ(
      RunTool(std::string(FQ_OBJCOPY) + sections + "-O ihex " + Quoted(elf) + " " + Quoted(hex)),
      0);
  ASSERT_EQ(RunTool(std::string(FQ_OBJCOPY) + sections + "-O binary --gap-fill 0xff " +
                    Quoted(elf) + " " + Quoted(objcopyBinary)),
            0);

  const HexReadResult result = ReadIntelHex(ReadBytes(hex), ~std::uint64_t{0});
  ASSERT_EQ(result.status, HexReadStatus::Image);
  const ByteBlock& block = result.image;
  const ByteBlock expected = ReadBytes(objcopyBinary);
  ASSERT_EQ(block.size(), 0x9123u - 0x8000u + 17u + 300u);
  EXPECT_TRUE(block == expected);
  EXPECT_EQ(block[0], 0x10);
  EXPECT_EQ(block[1024], 0xFF);  // the gap between the sections
  ExpectSameAsObjcopy(hex);
}

// Texts both readers share the rules for, with LF line ends (objcopy counts
// lines by LF): the same bytes when accepted, the same line when refused.
TEST_F(ToolchainImageTest, RefusesWhatObjcopyRefusesAtTheSameLine) {
  using fqtest::DataRecord;
  using fqtest::EndOfFile;
  using fqtest::HexRecord;
  const std::string one = DataRecord(0x100, {1, 2, 3, 4});
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"count-0 record below the data", HexRecord(0, 0, {}) + one + EndOfFile()},
      {"wrong checksum", one + "\n\n:0100010002FF\n" + EndOfFile()},
      {"bad character", one + ":01000100G2FC\n" + EndOfFile()},
      {"plain text", one + one + "Hello\n" + EndOfFile()},
      {"odd digit count", one + ":010001000\n" + EndOfFile()},
      {"count not matching the line", one + ":0200010002FB\n" + EndOfFile()},
      {"type above 5", one + HexRecord(6, 0, {}) + EndOfFile()},
      {"extended record of one byte", one + HexRecord(4, 0, {1}) + EndOfFile()},
      {"start record of three bytes", one + HexRecord(5, 0, {0, 0, 1}) + EndOfFile()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n"))
      text.erase(at, 1);
    const auto hex = dir_ / "case.hex";
    const auto bin = dir_ / "case.bin";
    std::ofstream(hex, std::ios::binary | std::ios::trunc) << text;
    std::filesystem::remove(bin);
    std::string said;
    const int status = RunTool(std::string(FQ_OBJCOPY) + " -I ihex -O binary --gap-fill 0xff " +
                                   Quoted(hex) + " " + Quoted(bin),
                               said);
    const HexReadResult result = ReadIntelHex(ReadBytes(hex), ~std::uint64_t{0});
    if (status == 0) {
      ASSERT_EQ(result.status, HexReadStatus::Image) << said;
      EXPECT_TRUE(result.image == ReadBytes(bin));
      continue;
    }
    // "objcopy: FILE:LINE: what is wrong"
    const std::string prefix = hex.string() + ":";
    const std::size_t at = said.find(prefix);
    ASSERT_NE(at, std::string::npos) << said;
    const unsigned long line = std::strtoul(said.c_str() + at + prefix.size(), nullptr, 10);
    ASSERT_EQ(result.status, HexReadStatus::BadLine) << said;
    EXPECT_EQ(result.line, line) << said;
  }
}

}  // namespace
}  // namespace fq::buffer
