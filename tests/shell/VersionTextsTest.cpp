/*
 * Covers reading version notes out of files and formatting them for the window title, the version
 * pane and the About lines. The test program is its own sample: the macro embeds a known note in
 * the executable, and ReadOwnVersion reads it back. The About lines are built from an adapter
 * record filled in by hand, so no device is needed.
 */
#include "VersionNote.h"
#include "VersionTexts.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <fstream>

// This test program carries a version note of its own to read back.
VQ_VERSION_NOTE(3, 1, 4, 15, "3.1.4.15-test", "velquor Test Works");

namespace fq::shell {
namespace {

TEST(VersionTexts, OwnVersionComesFromTheProgramsNote) {
  platform::VersionInfo info;
  ASSERT_EQ(ReadOwnVersion(platform::CurrentExecutablePath(), info), 0);
  EXPECT_EQ(info.numbers, (VersionNumbers{3, 1, 4, 15}));
  EXPECT_EQ(info.productVersion, "3.1.4.15-test");
  EXPECT_EQ(info.companyName, "velquor Test Works");
  EXPECT_EQ(WindowTitle("flashquill", info.numbers), "flashquill v3.1.4.15");
}

// The two readers differ on failure: ReadOwnVersion resets the numbers to zeros, while
// ReadLibraryVersion leaves its outputs as they were. The nonzero starting values make that
// visible.
TEST(VersionTexts, MissingOrUnmarkedFilesLeaveEverythingEmpty) {
  fqtest::TempDir dir;
  platform::VersionInfo info;
  info.numbers = {9, 9, 9, 9};
  EXPECT_EQ(ReadOwnVersion(dir / "missing", info), ENOENT);
  EXPECT_EQ(info.numbers, (VersionNumbers{0, 0, 0, 0}));
  EXPECT_EQ(WindowTitle("flashquill", info.numbers), "flashquill v0.0.0.0");

  std::ofstream(dir / kLibraryFileName) << "not an ELF file";
  VersionNumbers numbers{7, 7, 7, 7};
  std::string text = "untouched";
  EXPECT_NE(ReadLibraryVersion(dir / kLibraryFileName, numbers, &text), 0);
  EXPECT_EQ(numbers, (VersionNumbers{7, 7, 7, 7}));
  EXPECT_EQ(text, "untouched");
  EXPECT_EQ(ReadLibraryVersion(dir / "absent.so", numbers), ENOENT);
}

TEST(VersionTexts, LibraryVersionPane) {
  EXPECT_EQ(LibraryVersionText({1, 2, 30, 400}), "DLL Version : 1.2.30.400");
}

TEST(VersionTexts, AboutLinesForEachAdapterState) {
  std::array<std::uint8_t, VANTIC_CARROW_INFO_SIZE> record{};
  const char16_t firmware[] = u"FW 2.07 芯";
  for (std::size_t i = 0; firmware[i] != 0; ++i) {
    // The record holds UTF-16 with the low byte first, so U+82AF is stored as AF 82. The
    // zero-filled record supplies the terminator.
    record[2 * i] = static_cast<std::uint8_t>(firmware[i] & 0xFF);
    record[2 * i + 1] = static_cast<std::uint8_t>(firmware[i] >> 8);
  }
  const std::uint8_t hardware[8] = {0x01, 0xAB, 0x00, 0x10, 0xFF, 0x7E, 0x02, 0x0C};
  // Byte 260 follows the firmware field of 130 two-byte units.
  std::copy(std::begin(hardware), std::end(hardware), record.begin() + 260);

  const AboutLines connected =
      BuildAboutLines("1.0.0.0", "2.5.0.1", {0, record.data()}, "velquor Technology");
  EXPECT_EQ(connected.application, "AP : Version 1.0.0.0");
  EXPECT_EQ(connected.library, "DLL : 2.5.0.1");
  EXPECT_EQ(connected.firmware, "FW : FW 2.07 芯");
  EXPECT_EQ(connected.hardware, "HW : 01 AB 00 10 FF 7E 02 0C");
  EXPECT_EQ(connected.maker, "Copyright (C) velquor Technology");

  // The filled record is passed again, so the blank hardware line shows that an error status keeps
  // the record from being used.
  const AboutLines absent =
      BuildAboutLines("1.0.0.0", "", {VANTIC_E_NO_ADAPTER, record.data()}, "");
  EXPECT_EQ(absent.library, "DLL : ");
  EXPECT_EQ(absent.firmware, "No device connected");
  EXPECT_EQ(absent.hardware, "");
  EXPECT_EQ(absent.maker, "");

  // Not asked while an operation runs.
  const AboutLines busy = BuildAboutLines("1.0.0.0", "2.5", {}, "velquor");
  EXPECT_EQ(busy.firmware, "");
  EXPECT_EQ(busy.hardware, "");

  // A firmware text that fills its whole field stops at the field's end.
  std::array<std::uint8_t, VANTIC_CARROW_INFO_SIZE> full{};
  std::fill(full.begin(), full.end(), 'A');
  // Reading past the field would run into the hardware bytes. The 5 in the expected size is the
  // prefix "FW : ".
  const AboutLines unterminated = BuildAboutLines("", "", {0, full.data()}, "");
  EXPECT_EQ(unterminated.firmware.size(), 5u + 130u * 3u);  // U+4141 is 3 UTF-8 bytes
}

}  // namespace
}  // namespace fq::shell
