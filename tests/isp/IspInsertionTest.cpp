#include "IspInsertion.h"

#include "../buffer/BufferFakes.h"
#include "../buffer/HexText.h"
#include "../parts/OptionPartBuilder.h"
#include "CodeBuffer.h"
#include "FakeAdapter.h"
#include "MessageService.h"
#include "OptionPanelModel.h"
#include "PanelMemories.h"
#include "PartContext.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

namespace fq::isp {
namespace {

using fq::buffer::ByteBlock;
using optionstest::PartBuilder;
using platform::MessageIcon;

constexpr std::uint32_t kFlash = 4096;
constexpr int kPartId = 31;

class ScriptedIspChooser : public IspCodeChooser {
 public:
  std::optional<IspCodeChoice> Choose(const IspCodeRequest& request) override {
    requests.push_back(request);
    return answer;
  }
  std::optional<IspCodeChoice> answer;
  std::vector<IspCodeRequest> requests;
};

struct ReportedSystemError {
  std::string caption;
  int code;
};

class IspInsert : public ::testing::Test {
 protected:
  IspInsert() {
    builder.Isp("0K,0|1K,400|2K,800")
        .Iap("0K,0|1K,400|2K,800|4K,1000")
        .List("BOOT_MS", "APROM,0|Boot Flash,1", 0, 9);
    part = &builder.Build();
    fq::parts::ResetContextForPart(ctx, *part);
    options.SetUpForPart(*part);
    ctx.codeImage2 = 0x1234;
  }

  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string WriteFile(const std::string& name, const fq::buffer::ByteBlock& bytes) {
    return WriteFile(name, std::string(bytes.begin(), bytes.end()));
  }
  void ChooseFile(const std::string& path, std::uint8_t fillByte = 0x00, bool fillUnused = false) {
    chooser.answer = IspCodeChoice{true, path, fillByte, fillUnused};
  }
  void ChooseDefault(std::uint8_t fillByte = 0x00, bool fillUnused = false) {
    chooser.answer = IspCodeChoice{false, "", fillByte, fillUnused};
  }
  std::vector<std::string> ShownTexts() const {
    std::vector<std::string> texts;
    for (const auto& shown : messages.shown_)
      texts.push_back(shown.text);
    return texts;
  }

  fqtest::TempDir dir;
  PartBuilder builder{kFlash};
  const PartRecord* part = nullptr;
  TargetContext ctx{};
  fq::parts::OptionPanelModel options{ctx};
  fqtest::PanelMemories memories{options};
  fqtest::FakeBufferHost host;
  ScriptedIspChooser chooser;
  std::string insertIspPath = "/remembered/isp.bin";
  std::vector<ReportedSystemError> systemErrors;
  IspInsertion insertion{ctx,
                         memories,
                         host,
                         chooser,
                         insertIspPath,
                         [this](const void*, std::string_view caption, int code) {
                           systemErrors.push_back({std::string(caption), code});
                         }};
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scopedMessages{&messages};
  fq::adapter::FakeAdapter adapter;
};

TEST_F(IspInsert, UserCodeGoesIntoTheSmallestIspMemoryAtTheTopOfTheFlash) {
  struct Case {
    std::size_t fileSize;
    std::uint32_t ispMemory;
    std::size_t paddedSize;
  };
  for (const Case c : {Case{1000, 0x400, 1000}, Case{1025, 0x800, 1028}}) {
    SCOPED_TRACE(c.fileSize);
    host = fqtest::FakeBufferHost();
    ctx.codeSize = 0;
    const std::string path = WriteFile("isp.bin", fq::buffer::ByteBlock(c.fileSize, 0xA5));
    ChooseFile(path, 0x00);

    ASSERT_EQ(insertion.InsertIspCode(), IspInsertOutcome::Inserted);
    const std::uint32_t address = kFlash - c.ispMemory;
    ASSERT_EQ(host.buffer.size(), address + c.paddedSize);
    for (std::size_t i = 0; i < host.buffer.size(); ++i) {
      std::uint8_t expected = 0x00;  // the chosen fill below the code
      if (i >= address + c.fileSize)
        expected = part->defaultFill;  // padding takes the part's fill
      else if (i >= address)
        expected = 0xA5;
      ASSERT_EQ(host.buffer[i], expected) << "offset " << i;
    }
    EXPECT_EQ(ctx.options[0].value, static_cast<std::int32_t>(c.ispMemory));
    EXPECT_EQ(ctx.options[2].value, 1);  // BOOT_MS switched to Boot Flash
    EXPECT_EQ(ctx.ispState, 1);
    EXPECT_STREQ(ctx.ispFileName, "isp.bin");
    EXPECT_EQ(insertIspPath, path);

    const fq::buffer::Checksums sums = fq::buffer::ComputeChecksums(host.buffer, 0x00, kFlash);
    EXPECT_EQ(ctx.codeSize, host.buffer.size());
    EXPECT_EQ(ctx.codeChecksum, sums.buffer16());
    EXPECT_EQ(ctx.chipChecksum, sums.chip16());
    EXPECT_EQ(ctx.codeImage2, 0u);
    EXPECT_EQ(ctx.fillByte, 0x00);
    EXPECT_EQ(ctx.fillUnused, 0);
    ASSERT_EQ(host.facts.size(), 1u);
    EXPECT_FALSE(host.facts[0].filePath.has_value());
    EXPECT_EQ(host.facts[0].modifiedTime, "");
    EXPECT_EQ(host.facts[0].size, host.buffer.size());
    // The code goes into the buffer as it stands, edits and all.
    EXPECT_TRUE(host.facts[0].keepsEarlierBytes);
    EXPECT_EQ(host.codeLoaded, 1);
  }
  EXPECT_TRUE(messages.shown_.empty());
}

TEST_F(IspInsert, ShortBufferIsLengthenedToTheFlashWithTheFillBetween) {
  host.buffer = fq::buffer::ByteBlock(100, 0x11);
  ctx.codeSize = 100;
  ctx.fillByte = 0xFF;
  const std::string path = WriteFile("isp.bin", fq::buffer::ByteBlock(1024, 0xAB));
  ChooseFile(path, 0x00, false);

  ASSERT_EQ(insertion.InsertIspCode(), IspInsertOutcome::Inserted);
  ASSERT_EQ(chooser.requests.size(), 1u);
  EXPECT_FALSE(chooser.requests[0].bufferEmpty);
  EXPECT_EQ(chooser.requests[0].fillByte, 0xFF);
  EXPECT_EQ(chooser.requests[0].initialPath, "/remembered/isp.bin");

  ASSERT_EQ(host.buffer.size(), kFlash);
  EXPECT_EQ(host.buffer[99], 0x11);
  EXPECT_EQ(host.buffer[100], 0x00);
  EXPECT_EQ(host.buffer[0xBFF], 0x00);
  EXPECT_EQ(host.buffer[0xC00], 0xAB);
  EXPECT_EQ(host.buffer[kFlash - 1], 0xAB);
  EXPECT_EQ(ctx.codeSize, kFlash);
  EXPECT_EQ(ctx.codeChecksum, ctx.chipChecksum);
}

TEST_F(IspInsert, CodeLargerThanEveryIspMemoryIsRefused) {
  // 2049 bytes (2052 once padded), and HEX records that span 0x810 bytes.
  const std::string spanning = fqtest::DataRecord(0, fq::buffer::ByteBlock(16, 1)) +
                               fqtest::DataRecord(0x800, fq::buffer::ByteBlock(16, 2)) +
                               fqtest::EndOfFile();
  for (const auto& [name, bytes] :
       {std::pair<std::string, std::string>{"big.bin", std::string(2049, 'Z')},
        std::pair<std::string, std::string>{"BIG.HEX", spanning}}) {
    SCOPED_TRACE(name);
    messages.shown_.clear();
    std::strcpy(ctx.ispFileName, "old.bin");
    ctx.ispState = 1;
    ctx.options[0].value = 0;
    ChooseFile(WriteFile(name, bytes));

    EXPECT_EQ(insertion.InsertIspCode(), IspInsertOutcome::Refused);
    ASSERT_EQ(messages.shown_.size(), 1u);
    EXPECT_EQ(messages.shown_[0].text, "Custom ISP-code size is too large !");
    EXPECT_EQ(messages.shown_[0].icon, MessageIcon::Error);
    EXPECT_STREQ(ctx.ispFileName, "");
    EXPECT_EQ(ctx.ispState, 0xFF);
    EXPECT_EQ(ctx.options[0].value, 0);
    EXPECT_EQ(insertIspPath, "/remembered/isp.bin");
    EXPECT_EQ(host.assigns, 0);
  }
}

TEST_F(IspInsert, OnlyAHexSuffixMakesTheFileIntelHex) {
  const fq::buffer::ByteBlock data = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::string text = fqtest::DataRecord(0, data) + fqtest::EndOfFile();
  for (const char* name : {"BOOT.HEX", "boot.hx"}) {
    SCOPED_TRACE(name);
    host = fqtest::FakeBufferHost();
    ctx.codeSize = 0;
    ChooseFile(WriteFile(name, text));
    ASSERT_EQ(insertion.InsertIspCode(), IspInsertOutcome::Inserted);
    const fq::buffer::ByteBlock code(host.buffer.begin() + 0xC00, host.buffer.end());
    if (std::string(name) == "BOOT.HEX") {
      EXPECT_EQ(code, data);
    } else {
      fq::buffer::ByteBlock raw(text.begin(), text.end());
      fq::buffer::PadToWord(raw, part->defaultFill);
      EXPECT_EQ(code, raw);
    }
  }
  EXPECT_TRUE(HasHexSuffix("a/b.hEx"));
  EXPECT_FALSE(HasHexSuffix("hex"));
  EXPECT_FALSE(HasHexSuffix("a.hex.bin"));
}

TEST_F(IspInsert, DefaultCodeFromTheLibraryGoesToTheTop) {
  adapter.ispCode_ = fq::buffer::ByteBlock(600, 0x3C);
  ChooseDefault(0xFF, true);

  ASSERT_EQ(insertion.InsertIspCode(), IspInsertOutcome::Inserted);
  ASSERT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::GetISPCodeFromDll), 1);
  EXPECT_EQ(adapter.Calls()[0].argument, kPartId);
  ASSERT_EQ(host.buffer.size(), kFlash);  // fill unused spans the flash
  EXPECT_EQ(host.buffer[0xBFF], 0xFF);
  EXPECT_EQ(host.buffer[0xC00], 0x3C);
  EXPECT_EQ(host.buffer[0xC00 + 599], 0x3C);
  EXPECT_EQ(host.buffer[0xC00 + 600], 0xFF);
  EXPECT_STREQ(ctx.ispFileName, "Default ISP");
  EXPECT_EQ(ctx.ispState, 0);
  EXPECT_EQ(ctx.fillUnused, 1);
  EXPECT_EQ(ctx.options[0].value, 0x400);
  EXPECT_EQ(insertIspPath, "/remembered/isp.bin");
}

TEST_F(IspInsert, DefaultCodeFailuresLeaveTheBufferAlone) {
  struct Case {
    std::int32_t result;
    std::vector<std::string> messages;
    std::vector<int> systemErrors;
  };
  const Case cases[] = {
      {VANTIC_E_NO_ADAPTER, {"Carrow is not found !"}, {}},
      {VANTIC_E_WRONG_TARGET, {"Target is not \"KDR2048\" !"}, {}},
      {VANTIC_ERROR(0x7777), {}, {}},  // no text for it
      {ENOENT, {}, {ENOENT}},          // a platform error, not a library one
  };
  host.buffer = fq::buffer::ByteBlock(16, 0x42);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    messages.shown_.clear();
    systemErrors.clear();
    adapter.SetResult(fq::adapter::AdapterFunction::GetISPCodeFromDll, c.result);
    adapter.ispCode_ = fq::buffer::ByteBlock(8, 1);  // handed out anyway; must still be freed
    ChooseDefault();
    ctx.ispState = 0xFF;

    EXPECT_EQ(insertion.InsertIspCode(), IspInsertOutcome::Refused);
    EXPECT_EQ(ShownTexts(), c.messages);
    for (const auto& shown : messages.shown_)
      EXPECT_EQ(shown.icon, MessageIcon::Error);
    std::vector<int> codes;
    for (const ReportedSystemError& error : systemErrors)
      codes.push_back(error.code);
    EXPECT_EQ(codes, c.systemErrors);
    EXPECT_EQ(ctx.ispState, 0);
    EXPECT_EQ(host.assigns, 0);
    EXPECT_EQ(host.buffer, fq::buffer::ByteBlock(16, 0x42));
  }
}

TEST_F(IspInsert, DefaultCodeLargerThanEveryIspMemoryIsRefused) {
  adapter.ispCode_ = fq::buffer::ByteBlock(0x804, 0x3C);
  ChooseDefault();
  EXPECT_EQ(insertion.InsertIspCode(), IspInsertOutcome::Refused);
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Custom ISP-code size is too large !"});
  EXPECT_EQ(host.assigns, 0);
  EXPECT_EQ(ctx.options[0].value, 0);
  EXPECT_EQ(ctx.ispState, 0xFF);
}

TEST_F(IspInsert, FileThatCannotBeOpenedIsReported) {
  std::strcpy(ctx.ispFileName, "old.bin");
  const std::string missing = (dir / "missing.bin").string();
  const IspCodeLoad load = insertion.LoadUserIspFile(missing);
  EXPECT_EQ(load.result, kIspLoadFailed);
  EXPECT_TRUE(load.code.empty());
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Open custom ISP-code fail !"});
  EXPECT_EQ(messages.shown_[0].icon, MessageIcon::Error);
  EXPECT_STREQ(ctx.ispFileName, "");
  EXPECT_EQ(ctx.ispState, 0xFF);

  ChooseFile(missing);
  EXPECT_EQ(insertion.InsertIspCode(), IspInsertOutcome::Refused);
  EXPECT_EQ(host.assigns, 0);
  EXPECT_EQ(insertIspPath, "/remembered/isp.bin");
}

TEST_F(IspInsert, ACorruptHexFileIsRefusedWithItsLine) {
  std::strcpy(ctx.ispFileName, "old.bin");
  ChooseFile(WriteFile("boot.hex", fqtest::DataRecord(0, fq::buffer::ByteBlock(16, 1)) +
                                       ":0100100002EE\r\n" + fqtest::EndOfFile()));
  EXPECT_EQ(insertion.InsertIspCode(), IspInsertOutcome::Refused);
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Intel HEX file error at line 2 !"});
  EXPECT_STREQ(ctx.ispFileName, "");
  EXPECT_EQ(ctx.ispState, 0xFF);
  EXPECT_EQ(host.assigns, 0);
  EXPECT_EQ(insertIspPath, "/remembered/isp.bin");
}

TEST_F(IspInsert, EmptyFileIsReadButNotInserted) {
  const std::string path = WriteFile("empty.bin", std::string());
  ChooseFile(path);
  EXPECT_EQ(insertion.InsertIspCode(), IspInsertOutcome::Refused);
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{"File size is zero !"});
  EXPECT_EQ(ctx.ispState, 1);
  EXPECT_STREQ(ctx.ispFileName, "empty.bin");
  EXPECT_EQ(host.assigns, 0);
}

TEST_F(IspInsert, CancelChangesNothing) {
  TargetContext before;
  std::memcpy(&before, &ctx, sizeof ctx);
  chooser.answer.reset();
  EXPECT_EQ(insertion.InsertIspCode(), IspInsertOutcome::Cancelled);
  EXPECT_EQ(std::memcmp(&before, &ctx, sizeof ctx), 0);
  EXPECT_TRUE(messages.shown_.empty());
  EXPECT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::GetISPCodeFromDll), 0);
}

TEST_F(IspInsert, PartWithoutIspMemoryOffersNoInsertion) {
  PartBuilder plain(kFlash);
  plain.Check("CBS", 1, 20);
  fq::parts::ResetContextForPart(ctx, plain.Build());
  options.SetUpForPart(plain.Build());
  adapter.ispCode_ = fq::buffer::ByteBlock(16, 1);
  ChooseDefault();

  EXPECT_EQ(insertion.InsertIspCode(), IspInsertOutcome::Refused);
  EXPECT_TRUE(chooser.requests.empty());
  EXPECT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::GetISPCodeFromDll), 0);
  EXPECT_EQ(host.assigns, 0);
  EXPECT_EQ(insertion.LoadUserIspFile(WriteFile("isp.bin", fq::buffer::ByteBlock(4, 1))).result,
            kIspLoadFailed);
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Custom ISP-code size is too large !"});
}

TEST_F(IspInsert, AllocationFailureIsReportedAsASystemError) {
  host.buffer = fq::buffer::ByteBlock(16, 0x42);
  ctx.codeSize = 16;
  insertion.SetComposer(
      [](fq::buffer::ByteView, fq::buffer::ByteView, std::uint32_t, fq::buffer::ComposeMode,
         const fq::buffer::ComposeRules&) -> ByteBlock { throw std::bad_alloc(); });
  ChooseFile(WriteFile("isp.bin", fq::buffer::ByteBlock(1000, 1)));

  EXPECT_EQ(insertion.InsertIspCode(), IspInsertOutcome::Refused);
  ASSERT_EQ(systemErrors.size(), 1u);
  EXPECT_EQ(systemErrors[0].caption, "Unexpected Error !");
  EXPECT_EQ(systemErrors[0].code, ENOMEM);
  EXPECT_EQ(host.assigns, 0);
  EXPECT_EQ(ctx.codeSize, 16u);
  EXPECT_EQ(ctx.options[0].value, 0x400);  // the ISP slot already took the size
}

}  // namespace
}  // namespace fq::isp
