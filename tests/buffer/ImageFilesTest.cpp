/*
 * Checks loading, reloading and saving of the code buffer against real files in a temporary
 * folder. A load reads and checks the file, asks the chooser for a place, composes the buffer and
 * then updates the context, the page and the history; tests stop it at each stage and check what
 * has changed by then. Message boxes, file dialogs, the page and the chooser are recording
 * doubles, prepared before a call and read after it. Auto reload repeats the last successful load
 * without asking and reports trouble on the output line only.
 */
#include "ImageFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BufferFakes.h"
#include "CodePage.h"
#include "FileSizeLimit.h"
#include "Files.h"
#include "HexText.h"
#include "MessageService.h"
#include "Paths.h"
#include "TempDir.h"
#include "Texts.h"

namespace fq::buffer {
namespace {

using fqtest::ReadBytes;
using fqtest::WriteFile;

using fqtest::Counting;
using fqtest::DataRecord;
using fqtest::EndOfFile;
using fqtest::LinearBase;

// Equal to 0x8000, so 0x7FFF is the last offset inside the flash.
constexpr std::uint32_t kFlash = 32768;

// Each test gets a new folder, new doubles and a selected part with fill FF. Calls into files_
// leave their traces in host_, messages_, chooser_, output_ and systemErrors_, which the tests
// read directly.
class ImageFilesTest : public ::testing::Test {
 protected:
  // The command object gets the fixture's context, doubles and path strings, so tests can change
  // these between calls and see what a call wrote back.
  ImageFilesTest() : files_(ctx_, host_, chooser_, {loadPath_, savePath_, filterIndex_}) {
    part_.listed = 1;
    part_.partId = 10;
    part_.flashSize = kFlash;
    part_.defaultFill = 0xFF;
    SelectPart();
    files_.SetOutput([this](const std::string& line) { output_.push_back(line); });
    files_.SetOwner(&owner_);
    files_.SetSystemErrorReporter([this](const void* owner, std::string_view caption, int code) {
      systemErrors_.push_back({owner, std::string(caption), code});
    });
  }

  // What part selection does to the context and the commands.
  void SelectPart() {
    // Clears what an earlier load left behind, then sets id and fill before the commands hear of
    // the part. Tests call this again to start over.
    ctx_ = TargetContext{};
    ctx_.partId = part_.partId;
    ctx_.fillByte = part_.defaultFill;
    host_.buffer.clear();
    files_.PartSelected(&part_);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : messages_.shown_)
      texts.push_back(m.text);
    return texts;
  }

  fqtest::TempDir dir_;
  platform::RecordingMessageService messages_;
  // Declared after messages_ because it takes its address; members are destroyed in reverse, so it
  // ends before the recorder does.
  platform::ScopedMessageService scoped_{&messages_};
  TargetContext ctx_{};
  PartRecord part_{};
  fqtest::FakeBufferHost host_;
  fqtest::ScriptedChooser chooser_;
  std::string loadPath_;
  std::string savePath_;
  int filterIndex_ = 0;
  // Must stay below the members handed to its constructor, as members are built in order of
  // declaration.
  ImageFiles files_;
  struct SystemError {
    const void* owner;
    std::string caption;
    int code;
  };
  std::vector<SystemError> systemErrors_;
  // Only its address matters: it stands for the owner window and must come back unchanged in error
  // reports.
  const int owner_ = 0;
  std::vector<std::string> output_;
};

TEST_F(ImageFilesTest, SevenByteFileIsPaddedWithThePartsDefaultFill) {
  WriteFile(dir_ / "seven.bin", ByteBlock{1, 2, 3, 4, 5, 6, 7});
  // The chosen fill 00 differs from the part's FF on purpose, to show which of the two pads the
  // image.
  chooser_.answer = InsertAreaChoice{true, 0, 0x00, false};
  ASSERT_EQ(files_.LoadImageFile(Path("seven.bin"), false), 0);

  EXPECT_EQ(host_.buffer, (ByteBlock{1, 2, 3, 4, 5, 6, 7, 0xFF}));
  ASSERT_EQ(chooser_.requests.size(), 1u);
  const InsertAreaRequest& request = chooser_.requests[0];
  EXPECT_FALSE(request.codeOnly);
  // 0x8000 - 0x1400 = 0x6C00 is the address offered for the data area.
  EXPECT_EQ(request.defaultAddress, kFlash - 0x1400);
  EXPECT_EQ(request.fillByte, 0xFF);
  EXPECT_FALSE(request.fillUnused);
  EXPECT_TRUE(request.bufferEmpty);

  // Here the sums use the chosen fill 00, so the empty flash adds nothing and both sums are equal.
  const Checksums sums = ComputeChecksums(host_.buffer, 0x00, kFlash);
  EXPECT_EQ(ctx_.fillByte, 0x00);
  EXPECT_EQ(ctx_.fillUnused, 0);
  EXPECT_EQ(ctx_.codeSize, 8u);
  EXPECT_EQ(ctx_.codeChecksum, sums.buffer16());
  EXPECT_EQ(ctx_.chipChecksum, sums.chip16());
  EXPECT_EQ(platform::ReadField(ctx_.codeFileName, sizeof ctx_.codeFileName), "seven.bin");
  ASSERT_EQ(host_.facts.size(), 1u);
  EXPECT_EQ(host_.facts[0].filePath, Path("seven.bin"));
  EXPECT_EQ(host_.facts[0].size, 8u);
  // Date and time in the form 2024/05/01 13:05:09 take 19 characters.
  EXPECT_EQ(host_.facts[0].modifiedTime.size(), 19u);
  EXPECT_EQ(host_.codeLoaded, 1);
  // The remembered size is that after padding, 8 and not 7.
  EXPECT_EQ(files_.history().lastLoad.size, 8u);
  // A fresh placement depends on no earlier bytes, so none are kept for a reload.
  EXPECT_FALSE(files_.history().preLoadBuffer.has_value());
  EXPECT_TRUE(messages_.shown_.empty());
}

TEST_F(ImageFilesTest, HexDataAt0x8000PlacedAsCodeStartsTheBuffer) {
  WriteFile(dir_ / "app.hex", DataRecord(0x8000, {0x11, 0x22, 0x33, 0x44}) + EndOfFile());
  ASSERT_EQ(files_.LoadImageFile(Path("app.hex"), true), 0);
  // The image begins at the lowest data address of the file. Without that the four bytes would sit
  // behind 0x8000 bytes of gap and not fit the flash.
  EXPECT_EQ(host_.buffer, (ByteBlock{0x11, 0x22, 0x33, 0x44}));
  EXPECT_TRUE(files_.history().lastLoad.isHex);
}

TEST_F(ImageFilesTest, HexGapStaysFFUnderFillZero) {
  WriteFile(dir_ / "gap.hex",
            DataRecord(0, Counting(16)) + DataRecord(0x100, Counting(16)) + EndOfFile());
  chooser_.answer = InsertAreaChoice{true, 0, 0x00, true};
  ASSERT_EQ(files_.LoadImageFile(Path("gap.hex"), true), 0);
  ASSERT_EQ(host_.buffer.size(), kFlash);  // fill-unused: the whole flash
  // The gap belongs to the image and is FF already when the image is placed; the chosen fill 00
  // applies only behind it.
  for (std::size_t i = 0x10; i < 0x100; ++i)
    ASSERT_EQ(host_.buffer[i], 0xFF) << i;
  EXPECT_EQ(host_.buffer[0x10F], 15);
  EXPECT_EQ(host_.buffer[0x110], 0x00);  // beyond the 272-byte image: the chosen fill
  EXPECT_EQ(files_.history().lastLoad.size, 272u);
}

TEST_F(ImageFilesTest, RefusalsLeaveBufferPageAndContextAlone) {
  WriteFile(dir_ / "keep.bin", ByteBlock(64, 0x42));
  ASSERT_EQ(files_.LoadImageFile(Path("keep.bin"), false), 0);
  const ByteBlock before = host_.buffer;
  // A whole copy, compared byte by byte at the end, so that a change in any field of the context
  // is caught.
  const TargetContext ctxBefore = ctx_;
  const std::size_t factsBefore = host_.facts.size();

  // The second byte lies at 0x10000, so the image would span 65537 bytes although the file holds
  // only two.
  WriteFile(dir_ / "far.hex",
            DataRecord(0, {1}) + LinearBase(1) + DataRecord(0, {2}) + EndOfFile());
  // One byte above the flash size, the smallest length that must be refused.
  WriteFile(dir_ / "huge.bin", ByteBlock(kFlash + 1, 0));
  WriteFile(dir_ / "empty.bin", std::string());
  struct {
    const char* name;
    bool isHex;
    const char* message;
  } cases[] = {
      {"far.hex", true, "File size is too large !"},
      {"huge.bin", false, "File size is too large !"},
      {"empty.bin", false, "File size is zero !"},
  };
  for (const auto& c : cases) {
    messages_.shown_.clear();
    EXPECT_EQ(files_.LoadImageFile(Path(c.name), c.isHex), -1) << c.name;
    ASSERT_EQ(messages_.shown_.size(), 1u) << c.name;
    EXPECT_EQ(messages_.shown_[0].text, c.message);
    EXPECT_EQ(messages_.shown_[0].caption, "");
    EXPECT_EQ(messages_.shown_[0].icon, platform::MessageIcon::Error);
  }
  EXPECT_EQ(chooser_.requests.size(), 1u);  // only the first, good load asked

  messages_.shown_.clear();
  EXPECT_EQ(files_.LoadImageFile(Path("missing.bin"), false), -1);
  // A file that cannot be opened gives no message box, only a line of output with the system's
  // reason.
  EXPECT_TRUE(messages_.shown_.empty());
  ASSERT_EQ(output_.size(), 1u);
  EXPECT_EQ(output_[0].rfind("Couldn't open source file: ", 0), 0u);
  EXPECT_NE(output_[0].find("No such file or directory"), std::string::npos);

  chooser_.answer.reset();  // the user cancels Select Insert Area
  EXPECT_EQ(files_.LoadImageFile(Path("keep.bin"), false), -1);

  EXPECT_EQ(host_.buffer, before);
  EXPECT_EQ(host_.facts.size(), factsBefore);
  EXPECT_EQ(std::memcmp(&ctx_, &ctxBefore, sizeof ctx_), 0);
}

TEST_F(ImageFilesTest, ReadImageFileRefusesImagesAboveTheCallersLimit) {
  // ISP code files use the largest ISP memory (here 2 KiB) as the limit.
  WriteFile(dir_ / "boot.bin", ByteBlock(2049, 1));
  WriteFile(dir_ / "fits.bin", ByteBlock(2048, 1));
  // The second byte is at 0x800, which makes the image 2049 bytes long, one above the limit.
  WriteFile(dir_ / "BOOT.HEX", DataRecord(0, {1}) + DataRecord(0x800, {2}) + EndOfFile());
  // The length counts from the first data address, so this image has 2 bytes and not 0x102.
  WriteFile(dir_ / "small.hex", DataRecord(0x100, {1, 2}) + EndOfFile());
  WriteFile(dir_ / "nodata.hex", std::string(EndOfFile()));
  WriteFile(dir_ / "blank.hex", std::string("\r\n\r\n"));
  WriteFile(dir_ / "empty.bin", std::string());
  // An end record alone is a valid file with an empty image, whereas a text with no record at all
  // is bad HEX. An empty binary has a status of its own, so callers can tell the cases apart.
  const struct {
    const char* name;
    bool isHex;
    ImageReadStatus status;
    std::size_t length;
  } cases[] = {
      {"boot.bin", false, ImageReadStatus::TooLarge, 0},
      {"fits.bin", false, ImageReadStatus::Read, 2048},
      {"BOOT.HEX", true, ImageReadStatus::TooLarge, 0},
      {"small.hex", true, ImageReadStatus::Read, 2},
      {"nodata.hex", true, ImageReadStatus::Read, 0},
      {"blank.hex", true, ImageReadStatus::BadHex, 0},
      {"empty.bin", false, ImageReadStatus::Empty, 0},
      {"missing.bin", false, ImageReadStatus::NotOpened, 0},
  };
  for (const auto& c : cases) {
    const ImageFileRead read = ReadImageFile(Path(c.name), c.isHex, 2048);
    EXPECT_EQ(read.status, c.status) << c.name;
    EXPECT_EQ(read.image.size(), c.length) << c.name;
  }
  EXPECT_EQ(ReadImageFile(Path("missing.bin"), false, 2048).error, ENOENT);
  EXPECT_EQ(ReadImageFile(Path("blank.hex"), true, 2048).line, 3u);
}

// The text is read in pieces; a mark, blanks and a final Ctrl-Z around the
// records of a text longer than one piece give the clean file's buffer.
TEST_F(ImageFilesTest, HexWithAByteOrderMarkOrBlanksLoadsTheCleanBytes) {
  const std::vector<std::uint8_t> data = Counting(kFlash, 0x37);
  const std::string clean = fqtest::IntelHex(data);
  // 2048 records of 45 characters plus the end record make 92173, so the text is longer than 64
  // KiB and some records lie across the border between pieces.
  ASSERT_GT(clean.size(), std::size_t{64} << 10);
  std::string blanked;
  // Puts a blank before each record and a tab and a blank behind it, keeping the line ends, so
  // records no longer start at the first column.
  for (std::size_t at = 0; at < clean.size();) {
    const std::size_t end = clean.find("\r\n", at);
    blanked += ' ';
    blanked.append(clean, at, end - at);
    blanked += "\t \r\n";
    at = end + 2;
  }
  WriteFile(dir_ / "clean.hex", clean);
  WriteFile(dir_ / "marked.hex", "\xEF\xBB\xBF" + clean + "\x1A");
  WriteFile(dir_ / "blanked.hex", blanked);
  for (const char* name : {"clean.hex", "marked.hex", "blanked.hex"}) {
    // Empties the buffer first, so a load that did nothing could not pass on the bytes of the
    // previous file.
    SelectPart();
    ASSERT_EQ(files_.LoadImageFile(Path(name), true), 0) << name;
    EXPECT_TRUE(host_.buffer == ByteBlock(data.begin(), data.end())) << name;
  }
  EXPECT_TRUE(messages_.shown_.empty());
}

// A HEX file that is not wholly readable changes nothing and names the line,
// in the user's language; the placement is not even asked.
TEST_F(ImageFilesTest, CorruptHexIsRefusedWithItsLine) {
  WriteFile(dir_ / "keep.bin", ByteBlock(64, 0x42));
  ASSERT_EQ(files_.LoadImageFile(Path("keep.bin"), false), 0);
  const ByteBlock before = host_.buffer;
  const TargetContext ctxBefore = ctx_;
  const std::size_t factsBefore = host_.facts.size();
  const LoadHistory historyBefore = files_.history();

  std::string records;
  for (unsigned at = 0; at < 64; at += 16)
    records += DataRecord(at, Counting(16));
  const struct {
    const char* name;
    std::string text;
    const char* english;
    const char* chinese;
  } cases[] = {
      {"checksum.hex", records + ":0100400002BF\r\n" + EndOfFile(),
       "Intel HEX file error at line 5 !", "Intel HEX 文件错误 (第 5 行) !"},
      {"character.hex", records + "\r\n:01004000x2BD\r\n" + EndOfFile(),
       "Intel HEX file error at line 6 !", "Intel HEX 文件错误 (第 6 行) !"},
      {"text.hex", "Release notes\nversion 2\n", "Intel HEX file error at line 1 !",
       "Intel HEX 文件错误 (第 1 行) !"},
      {"blank.hex", "\n\n", "Intel HEX file error at line 3 !", "Intel HEX 文件错误 (第 3 行) !"},
  };
  for (const auto& c : cases) {
    WriteFile(dir_ / c.name, c.text);
    for (int language : {texts::kEnglish, texts::kChinese}) {
      SCOPED_TRACE(std::string(c.name) +
                   (language == texts::kEnglish ? " in English" : " in Chinese"));
      messages_.shown_.clear();
      texts::SetLanguageIndex(language);
      const int result = files_.LoadImageFile(Path(c.name), true);
      // Put back before the checks, because a failed ASSERT leaves the test at once and would pass
      // Chinese on to later tests.
      texts::SetLanguageIndex(texts::kEnglish);
      EXPECT_EQ(result, -1);
      ASSERT_EQ(messages_.shown_.size(), 1u);
      EXPECT_EQ(messages_.shown_[0].text, language == texts::kEnglish ? c.english : c.chinese);
      EXPECT_EQ(messages_.shown_[0].icon, platform::MessageIcon::Error);
    }
  }
  EXPECT_EQ(chooser_.requests.size(), 1u);  // only the good load asked
  EXPECT_EQ(host_.buffer, before);
  EXPECT_EQ(host_.facts.size(), factsBefore);
  EXPECT_EQ(std::memcmp(&ctx_, &ctxBefore, sizeof ctx_), 0);
  EXPECT_EQ(files_.history().lastLoad.size, historyBefore.lastLoad.size);
  // The last load is still the binary, so a refused HEX file does not become what an auto reload
  // repeats.
  EXPECT_FALSE(files_.history().lastLoad.isHex);

  // An auto reload of a file that went bad keeps the buffer and says why on
  // the output line only.
  WriteFile(dir_ / "app.hex", records + EndOfFile());
  ASSERT_EQ(files_.LoadImageFile(Path("app.hex"), true), 0);
  // Taken after the good load, since the failed reload must keep this buffer and not the one from
  // keep.bin.
  const ByteBlock loaded = host_.buffer;
  files_.SetAutoReload(true);
  WriteFile(dir_ / "app.hex", records + ":0100400002BF\r\n" + EndOfFile());
  messages_.shown_.clear();
  output_.clear();
  files_.AutoReload(false);
  EXPECT_EQ(host_.buffer, loaded);
  EXPECT_EQ(output_, std::vector<std::string>{"Intel HEX file error at line 5 !\n"});
  EXPECT_TRUE(messages_.shown_.empty());
}

TEST_F(ImageFilesTest, HexWithoutDataPlacesAnEmptyImage) {
  WriteFile(dir_ / "nodata.hex", std::string(EndOfFile()));
  chooser_.answer = InsertAreaChoice{true, 0, 0x00, true};
  ASSERT_EQ(files_.LoadImageFile(Path("nodata.hex"), true), 0);
  // An empty image is placed like any other, and with fill-unused the result is a whole flash of
  // fill.
  EXPECT_EQ(host_.buffer, ByteBlock(kFlash, 0x00));  // only fill bytes
  EXPECT_TRUE(messages_.shown_.empty());
}

TEST_F(ImageFilesTest, MessagesFollowTheLanguage) {
  WriteFile(dir_ / "empty.bin", std::string());
  texts::SetLanguageIndex(texts::kChinese);
  files_.LoadImageFile(Path("empty.bin"), false);
  // The message is recorded as finished text, so the language can go back to English before it is
  // compared.
  texts::SetLanguageIndex(texts::kEnglish);
  ASSERT_EQ(messages_.shown_.size(), 1u);
  EXPECT_EQ(messages_.shown_[0].text, "文件大小为零 !");
}

TEST_F(ImageFilesTest, OddBinaryIsPaddedAndFlashSizedBinaryFitsOnlyAtZero) {
  WriteFile(dir_ / "odd.bin", ByteBlock(1001, 0x01));
  ASSERT_EQ(files_.LoadImageFile(Path("odd.bin"), false), 0);
  EXPECT_EQ(host_.buffer.size(), 1004u);

  WriteFile(dir_ / "full.bin", ByteBlock(kFlash, 0x5A));
  ASSERT_EQ(files_.LoadImageFile(Path("full.bin"), false), 0);
  EXPECT_EQ(host_.buffer.size(), kFlash);
  // A full flash has no unused bytes, so the fill adds nothing to the chip sum.
  EXPECT_EQ(ctx_.codeChecksum, ctx_.chipChecksum);

  const ByteBlock before = host_.buffer;
  // 4 + 32768 ends four bytes behind the flash, so a full-size image fits at address 0 alone.
  chooser_.answer = InsertAreaChoice{false, 4, 0x00, true};
  EXPECT_EQ(files_.LoadImageFile(Path("full.bin"), false), -1);
  ASSERT_EQ(MessageTexts(), std::vector<std::string>{"Address is exceed chip size !"});
  EXPECT_EQ(host_.buffer, before);
  // The choices are kept even though the image did not fit; what the auto
  // reload repeats is still the load that fitted.
  EXPECT_EQ(ctx_.fillByte, 0x00);
  EXPECT_EQ(ctx_.fillUnused, 1);
  // A refused placement does not enter the history: address 0 is from the load before, not the 4
  // just chosen.
  EXPECT_EQ(files_.history().lastLoad.address, 0u);
  EXPECT_EQ(files_.history().reloadPath, Path("full.bin"));

  messages_.shown_.clear();
  // 0xFFFFFFF0 + 1004 wraps to 988 in 32 bits, which would look as if it fitted; the check has to
  // add in a wider type.
  chooser_.answer = InsertAreaChoice{false, 0xFFFFFFF0u, 0x00, false};
  EXPECT_EQ(files_.LoadImageFile(Path("odd.bin"), false), -1);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Address is exceed chip size !"});
}

TEST_F(ImageFilesTest, MergeKeepsTheBufferAndDataAreaPlacesAtTheAddress) {
  WriteFile(dir_ / "code.bin", ByteBlock(16, 0x11));
  ASSERT_EQ(files_.LoadImageFile(Path("code.bin"), false), 0);
  WriteFile(dir_ / "data.bin", ByteBlock{1, 2, 3, 4});

  // The data area places at the given address and merges: offsets 8 to 11 are replaced and the
  // length stays 16.
  chooser_.answer = InsertAreaChoice{false, 8, 0xFF, false};  // inside
  ASSERT_EQ(files_.LoadImageFile(Path("data.bin"), false), 0);
  EXPECT_FALSE(chooser_.requests.back().bufferEmpty);
  EXPECT_EQ(host_.buffer.size(), 16u);
  EXPECT_EQ(host_.buffer[8], 1);
  EXPECT_EQ(host_.buffer[12], 0x11);
  // Bytes of the buffer before stay, and with them any edits made there.
  EXPECT_TRUE(host_.facts.back().keepsEarlierBytes);
  ASSERT_TRUE(files_.history().preLoadBuffer.has_value());
  // The buffer is kept as it was before the merge, so that a reload can merge a newer file into
  // the same bytes.
  EXPECT_EQ(*files_.history().preLoadBuffer, ByteBlock(16, 0x11));

  // The merged buffer ends at 0x7C00 + 4 = 0x7C04, and the gap from 16 on takes the fill 00 chosen
  // now.
  chooser_.answer = InsertAreaChoice{false, 0x7C00, 0x00, false};  // beyond
  ASSERT_EQ(files_.LoadImageFile(Path("data.bin"), false), 0);
  ASSERT_EQ(host_.buffer.size(), 0x7C04u);
  EXPECT_EQ(host_.buffer[16], 0x00);
  EXPECT_EQ(host_.buffer[0x7BFF], 0x00);
  EXPECT_EQ(host_.buffer[0x7C00], 1);

  chooser_.answer = InsertAreaChoice{true, 0, 0xFF, false};  // fresh again
  ASSERT_EQ(files_.LoadImageFile(Path("data.bin"), false), 0);
  EXPECT_EQ(host_.buffer, (ByteBlock{1, 2, 3, 4}));
  EXPECT_FALSE(host_.facts.back().keepsEarlierBytes);
  // A fresh load also drops the copy kept by the merges before it.
  EXPECT_FALSE(files_.history().preLoadBuffer.has_value());
}

TEST_F(ImageFilesTest, CodeOnlyPartsAreTheEvenIdsFrom60To70) {
  // Runs two ids past each end of the range and over the odd ids between, which must not count.
  for (int id = 58; id <= 72; ++id)
    EXPECT_EQ(IsCodeOnlyPart(id), id >= 60 && id <= 70 && id % 2 == 0) << id;
  WriteFile(dir_ / "a.bin", ByteBlock(4, 0));
  // Only the context is changed; the part record still says 10, so the id is taken from the
  // context.
  ctx_.partId = 64;
  files_.LoadImageFile(Path("a.bin"), false);
  ASSERT_FALSE(chooser_.requests.empty());
  EXPECT_TRUE(chooser_.requests.back().codeOnly);
}

TEST_F(ImageFilesTest, LoadFileAsksWithTheFiltersAndDispatchesByExtension) {
  WriteFile(dir_ / "firmware.txt", DataRecord(0, {1, 2, 3, 4}) + EndOfFile());
  WriteFile(dir_ / "FIRMWARE.HEX", DataRecord(0, {1, 2, 3, 4}) + EndOfFile());
  std::vector<std::string> projects;
  files_.SetProjectLoader([&](const std::string& path) { projects.push_back(path); });
  loadPath_ = "/old/place.bin";
  filterIndex_ = 3;

  // The file holds HEX records but ends in .txt, so it is loaded as plain bytes: the extension
  // decides, not the content or the chosen filter.
  messages_.openResults_ = {{true, Path("firmware.txt"), 5}};
  files_.LoadFile();
  ASSERT_EQ(messages_.openRequests_.size(), 1u);
  // Refers into the recorder's list, so it is read completely before the next LoadFile() adds a
  // request.
  const platform::FileDialogRequest& request = messages_.openRequests_[0];
  EXPECT_EQ(request.initialPath, "/old/place.bin");
  EXPECT_EQ(request.filterIndex, 3);
  EXPECT_TRUE(request.mustExist);
  ASSERT_EQ(request.filters.size(), 5u);
  EXPECT_EQ(request.filters[0].label, "Support Format(*.bin;*.hex;*.vqp)");
  EXPECT_EQ(request.filters[0].patterns, "*.bin;*.hex;*.vqp");
  EXPECT_EQ(request.filters[3].label, "Project Format(*.vqp)");
  EXPECT_EQ(request.filters[4].label, "all Format(*.*)");
  EXPECT_EQ(request.filters[4].patterns, "*.*");
  EXPECT_EQ(loadPath_, Path("firmware.txt"));
  EXPECT_EQ(filterIndex_, 5);
  EXPECT_EQ(host_.buffer.size(), 36u);  // the 34 characters of the text, padded
  EXPECT_EQ(host_.buffer[0], ':');

  messages_.openResults_ = {{true, Path("FIRMWARE.HEX"), 1}};
  files_.LoadFile();
  // The extension is compared without regard to case, so this file is parsed and its four data
  // bytes make the buffer.
  EXPECT_EQ(host_.buffer, (ByteBlock{1, 2, 3, 4}));

  // No such file exists: a project path is handed to the project loader without being opened here.
  messages_.openResults_ = {{true, Path("job.VqP"), 4}};
  files_.LoadFile();
  EXPECT_EQ(projects, std::vector<std::string>{Path("job.VqP")});
  EXPECT_EQ(loadPath_, Path("job.VqP"));

  // A file that fails is still remembered; a cancel remembers nothing.
  messages_.openResults_ = {{true, Path("gone.bin"), 2}};
  files_.LoadFile();
  EXPECT_EQ(loadPath_, Path("gone.bin"));
  EXPECT_EQ(filterIndex_, 2);
  files_.LoadFile();
  EXPECT_EQ(loadPath_, Path("gone.bin"));
  EXPECT_EQ(filterIndex_, 2);

  // A dot in a folder name starts no extension, and of several dots in the file name the last one
  // counts.
  EXPECT_EQ(UpperExtension("/a.b/noext"), "");
  EXPECT_EQ(UpperExtension("x.tar.Hex"), "HEX");
}

TEST_F(ImageFilesTest, AutoReloadRepeatsTheLastLoadAndMayGrowPastTheFlash) {
  WriteFile(dir_ / "base.bin", ByteBlock(16, 0x11));
  ASSERT_EQ(files_.LoadImageFile(Path("base.bin"), false), 0);
  WriteFile(dir_ / "app.hex", DataRecord(0, {1, 2, 3, 4}) + EndOfFile());
  // Merges at 0x7000 behind the 16 bytes of base.bin, which makes base.bin the pre-load buffer.
  chooser_.answer = InsertAreaChoice{false, 0x7000, 0xFF, false};
  ASSERT_EQ(files_.LoadImageFile(Path("app.hex"), true), 0);
  const int assigns = host_.assigns;

  files_.AutoReload(false);  // switch is off
  EXPECT_EQ(host_.assigns, assigns);
  files_.SetAutoReload(true);
  // The switch is on now, so the running operation is the only thing that holds the reload back.
  files_.AutoReload(true);  // an adapter operation runs
  EXPECT_EQ(host_.assigns, assigns);

  // The file grew: 0x1000 bytes more than the flash holds from 0x7000.
  WriteFile(dir_ / "app.hex", DataRecord(0, {5, 6, 7}) + DataRecord(0x1FFF, {9}) + EndOfFile());
  messages_.shown_.clear();
  files_.AutoReload(false);
  EXPECT_TRUE(messages_.shown_.empty());
  // The image runs to 0x1FFF, so from 0x7000 the buffer ends at 0x9000, above the flash size of
  // 0x8000.
  ASSERT_EQ(host_.buffer.size(), 0x7000u + 0x2000u);  // not padded, not checked
  EXPECT_EQ(host_.buffer[0], 0x11);                   // the pre-load buffer
  EXPECT_EQ(host_.buffer[0x7000], 5);
  // Offsets between the two data records are a gap inside the image and read FF.
  EXPECT_EQ(host_.buffer[0x7003], 0xFF);
  EXPECT_EQ(host_.buffer[0x8FFF], 9);
  EXPECT_EQ(ctx_.codeSize, 0x9000u);
  // The buffer is longer than the flash, so no fill is added and the chip sum equals the buffer
  // sum.
  const Checksums sums = ComputeChecksums(host_.buffer, ctx_.fillByte, kFlash);
  EXPECT_EQ(ctx_.codeChecksum, sums.buffer16());
  EXPECT_EQ(ctx_.chipChecksum, sums.chip16());
  // A reload gives the page a new size but no path, unlike a load through LoadImageFile().
  EXPECT_FALSE(host_.facts.back().filePath.has_value());
  EXPECT_EQ(host_.facts.back().size, 0x9000u);
  EXPECT_TRUE(host_.facts.back().keepsEarlierBytes);  // merged into the pre-load buffer

  // An unchanged file reloads as well.
  const int before = host_.assigns;
  files_.AutoReload(false);
  // Counts assignments, because an unchanged file gives the same bytes and a comparison of buffers
  // would show nothing.
  EXPECT_GT(host_.assigns, before);

  // An unreadable file goes to the output line only.
  const ByteBlock kept = host_.buffer;
  std::filesystem::remove(dir_ / "app.hex");
  files_.AutoReload(false);
  EXPECT_EQ(host_.buffer, kept);
  ASSERT_FALSE(output_.empty());
  EXPECT_EQ(output_.back().rfind("Couldn't open source file: ", 0), 0u);
  EXPECT_TRUE(messages_.shown_.empty());

  // Part selection forgets it all.
  SelectPart();
  // The switch, the kept buffer and the last address go together, so a file placed for one part is
  // not reloaded into another.
  EXPECT_FALSE(files_.history().autoReloadEnabled);
  EXPECT_FALSE(files_.history().preLoadBuffer.has_value());
  EXPECT_EQ(files_.history().lastLoad.address, 0u);
}

TEST_F(ImageFilesTest, AutoReloadRefusesImagesBeyondTheHardCap) {
  WriteFile(dir_ / "a.bin", ByteBlock(4, 0x11));
  ASSERT_EQ(files_.LoadImageFile(Path("a.bin"), false), 0);
  files_.SetAutoReload(true);
  const ByteBlock kept = host_.buffer;

  // One byte above the limit; the file is only stretched, so the test need not write the data.
  std::filesystem::resize_file(dir_ / "a.bin", kReloadSizeLimit + 1);  // sparse
  files_.AutoReload(false);
  EXPECT_EQ(host_.buffer, kept);
  ASSERT_EQ(output_.size(), 1u);
  EXPECT_NE(output_[0].find("File too large"), std::string::npos);

  // Hex records far apart are refused before the image is built.
  WriteFile(dir_ / "a.hex", DataRecord(0, {1}) + EndOfFile());
  ASSERT_EQ(files_.LoadImageFile(Path("a.hex"), true), 0);
  // The base 0xFFFF puts the second byte at 0xFFFF0000, almost 4 GiB behind the first, from a file
  // of three short lines.
  WriteFile(dir_ / "a.hex", DataRecord(0, {1}) + LinearBase(0xFFFF) + DataRecord(0, {2}));
  files_.SetAutoReload(true);
  const ByteBlock keptHex = host_.buffer;
  files_.AutoReload(false);
  EXPECT_EQ(host_.buffer, keptHex);
  // One more line of output for the second refusal, and still no message box.
  EXPECT_EQ(output_.size(), 2u);
  EXPECT_TRUE(messages_.shown_.empty());
}

TEST_F(ImageFilesTest, SaveBufferOffersATimeNameAndWritesTheBytes) {
  std::tm now{};
  // tm_year counts from 1900 and tm_mon from 0, so month 4 is May and appears as 05.
  now.tm_year = 2024 - 1900;
  now.tm_mon = 4;
  now.tm_mday = 1;
  now.tm_hour = 13;
  now.tm_min = 5;
  now.tm_sec = 9;
  EXPECT_EQ(BufferFileName(now), "20240501_13_05_09");
  EXPECT_EQ(FormatFileTime(now), "2024/05/01 13:05:09");

  files_.SaveBuffer(now);  // empty buffer: nothing at all
  EXPECT_TRUE(messages_.saveRequests_.empty());

  host_.buffer = {1, 2, 3, 4, 5};
  files_.SaveBuffer(now);  // no remembered path: the program folder
  ASSERT_EQ(messages_.saveRequests_.size(), 1u);
  const platform::FileDialogRequest& first = messages_.saveRequests_[0];
  EXPECT_EQ(first.initialPath, platform::ProgramFolder() + "20240501_13_05_09");
  EXPECT_EQ(first.defaultSuffix, "bin");
  EXPECT_TRUE(first.confirmOverwrite);
  ASSERT_EQ(first.filters.size(), 2u);
  EXPECT_EQ(first.filters[0].label, "Bin Format(*.bin)");
  EXPECT_EQ(first.filters[1].label, "All Format(*.*)");
  // The dialog was cancelled and there was no remembered path, so the path stays empty.
  EXPECT_EQ(savePath_, "");

  EXPECT_EQ(host_.saved, 0);
  savePath_ = "/some/folder/old.bin";
  files_.SaveBuffer(now);  // cancelled, but the path took the new name
  // The folder of the remembered path is kept and only the file name is replaced by the time name.
  EXPECT_EQ(messages_.saveRequests_.back().initialPath, "/some/folder/20240501_13_05_09");
  EXPECT_EQ(savePath_, "/some/folder/20240501_13_05_09");

  savePath_ = "nofolder.bin";
  files_.SaveBuffer(now);
  // A remembered path without a folder is offered as it stands, with no time name.
  EXPECT_EQ(messages_.saveRequests_.back().initialPath, "nofolder.bin");

  messages_.saveResults_ = {{true, Path("out.bin"), 1}};
  files_.SaveBuffer(now);
  // Saving writes the five bytes as they are, without padding them to a multiple of four.
  EXPECT_EQ(ReadBytes(dir_ / "out.bin"), (ByteBlock{1, 2, 3, 4, 5}));
  EXPECT_EQ(savePath_, Path("out.bin"));
  EXPECT_TRUE(systemErrors_.empty());
  // Counts completed saves only: the cancelled dialogs before left it at 0.
  EXPECT_EQ(host_.saved, 1);
}

// A write that fails is reported with the system's error code and leaves the
// file that was there, whole; the chosen path is remembered all the same.
TEST_F(ImageFilesTest, SaveBufferReportsAFailedWriteAndKeepsTheOldFile) {
  const std::tm now{};
  const ByteBlock previous = {'o', 'l', 'd'};
  WriteFile(dir_ / "old.bin", previous);
  // Larger than the 4 KiB limit set below, so the write starts and then fails part of the way.
  host_.buffer = Counting(64 * 1024, 0);

  messages_.saveResults_ = {{true, Path("no/such/dir/x.bin"), 1}};
  files_.SaveBuffer(now);
  ASSERT_EQ(systemErrors_.size(), 1u);
  EXPECT_EQ(systemErrors_[0].caption, "");
  // The folder is missing, so the failure comes when the file is opened and not while writing.
  EXPECT_EQ(systemErrors_[0].code, ENOENT);
  EXPECT_EQ(systemErrors_[0].owner, &owner_);
  EXPECT_EQ(savePath_, Path("no/such/dir/x.bin"));

  {
    // The disk fills up after the first 4 KiB.
    fqtest::FileSizeLimit limit(4096);
    // Without an active limit the save would succeed and the checks below would mean nothing.
    ASSERT_TRUE(limit.active());
    messages_.saveResults_ = {{true, Path("old.bin"), 1}};
    // The limit ends with this block, so it does not affect the checks that follow.
    files_.SaveBuffer(now);
  }
  ASSERT_EQ(systemErrors_.size(), 2u);
  // The code for a file grown too large, so the error of the write itself reaches the reporter.
  EXPECT_EQ(systemErrors_[1].code, EFBIG);
  EXPECT_EQ(ReadBytes(dir_ / "old.bin"), previous);
  // old.bin is the only entry left in the folder, so the failed save leaves no partial or
  // temporary file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_EQ(savePath_, Path("old.bin"));
  // Neither failure may count as saved, or the page would take unsaved bytes for stored ones.
  EXPECT_EQ(host_.saved, 0);
}

}  // namespace
}  // namespace fq::buffer
