/*
 * Runs the command-line program as a child process and checks its exit code, its two output
 * streams and the files it leaves behind. The fixture builds a private folder and a list of
 * environment settings, and Run hands both to the child, letting one call replace single settings.
 * Some cases repeat the same job inside the test process through the library classes behind the
 * window and compare bytes and checksums with the program's. That comparison needs both processes
 * to see the same settings, so the fixture's constructor also exports the adapter settings to the
 * test process. The later cases read the run history back through the program and check its rows,
 * its filters and what happens when it cannot be written.
 */
#include "../isp/PanelMemories.h"
#include "Adapter.h"
#include "BufferFakes.h"
#include "CliProcess.h"
#include "CodeBuffer.h"
#include "Files.h"
#include "HexText.h"
#include "ImageFiles.h"
#include "IspInsertion.h"
#include "MessageService.h"
#include "OptionPanelModel.h"
#include "PartContext.h"
#include "ProjectCommands.h"
#include "ProjectFixtures.h"
#include "TempDir.h"
#include "TextTable.h"
#include "Texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fq::cli {
namespace {

using fqtest::WriteFile;

using fqtest::CliResult;
using fqtest::JsonCheck;

constexpr const char kPart[] = "KDR1016A";  // 16 KiB, fill FF, ISP and IAP memories
// Keys of the ISP-memory and WDT entries in a context's option array. The project case looks up
// loaded values by them, because the array carries keys rather than the names used on the command
// line.
constexpr std::int32_t kIspKey = 1;
constexpr std::int32_t kWdtKey = 16;

// Copies by iterator, so zero bytes survive. Tests can then compare generated data directly with
// file contents, which the helpers return as strings.
std::string AsText(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Every case runs the program against a simulated adapter of its own and a
// home folder of its own; the test process reads the same catalogue.
class CliProcessTest : public ::testing::Test {
 protected:
  CliProcessTest() {
    // The child's home and XDG paths all lie under this folder, so nothing it stores there can
    // reach the real user's files or another case.
    std::filesystem::create_directories(dir / "home");
    WriteFile(dir / "vantic.ini", "[vantic]\n");
    // The base settings of a run: a simulated adapter without faults, with off-line support on.
    // Cases change single entries through Run's second parameter rather than editing this list.
    environment = {"VANTIC_INI=" + (dir / "vantic.ini").string(),
                   "VANTIC_STATE_DIR=" + (dir / "state").string(),
                   "VANTIC_SPEED=0",
                   "VANTIC_BACKEND=simulated",
                   "VANTIC_FAULT=none",
                   "VANTIC_TARGET=selected",
                   "VANTIC_OFFLINE=1",
                   "VANTIC_CATALOGUE=vantic_parts.txt",
                   "HOME=" + (dir / "home").string(),
                   "XDG_CONFIG_HOME=" + (dir / "home" / ".config").string(),
                   "XDG_STATE_HOME=" + (dir / "home" / ".local" / "state").string()};
    // The library in this process reads the same settings.
    for (const std::string& entry : environment) {
      // rfind with position 0 can match only at the start, so this tests for the prefix. HOME and
      // the XDG folders are skipped and stay as they were in the test process; only the child sees
      // the private ones.
      if (entry.rfind("VANTIC_", 0) != 0)
        continue;
      const std::size_t equals = entry.find('=');
      // The last argument makes setenv replace an existing value. The environment outlives a test
      // object, so without it a second case in the same process would go on using the first case's
      // folders.
      setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
  }

  // Starts the program once and returns its exit code and captured output. Entries in `extra` win
  // over the fixture's entries of the same name, and the stored list itself is not changed, so an
  // override lasts for this one call.
  CliResult Run(const std::vector<std::string>& arguments,
                const std::vector<std::string>& extra = {}) {
    std::vector<std::string> env = extra;
    for (const std::string& entry : environment) {
      bool overridden = false;
      // Compares the names up to the equals sign. With `VANTIC_FAULT=locked` in `extra`, the
      // stored `VANTIC_FAULT=none` is left out, so the child never gets two values for one name.
      for (const std::string& own : extra)
        overridden = overridden || own.substr(0, own.find('=')) == entry.substr(0, entry.find('='));
      if (!overridden)
        env.push_back(entry);
    }
    return fqtest::RunCliProcess(arguments, env, dir.path());
  }

  // The catalogue record the window would select for `name`.
  const PartRecord* CataloguePart(const std::string& name) {
    // The catalogue is an array closed by a record whose `listed` is -1. Records with other values
    // than 1 are passed over, so a hidden part gives null just as an unknown name does. The result
    // points into the adapter's own array and must not be freed by the caller.
    PartRecord* catalogue = nullptr;
    fq::adapter::Adapter().GetPartNoLists(&catalogue);
    for (const PartRecord* record = catalogue; record != nullptr && record->listed != -1;
         ++record) {
      if (record->listed == 1 && fq::parts::PartDisplayName(*record) == name)
        return record;
    }
    return nullptr;
  }

  std::string PathOf(const std::string& name) const { return (dir / name).string(); }

  fqtest::TempDir dir;
  std::vector<std::string> environment;
};

// A small application with a gap and an odd length, as Intel HEX.
std::string GappedHex() {
  // 16 bytes at 0x0000 and 7 bytes at 0x0100. The image therefore ends at 0x0107, which is 263
  // bytes, and the 240 bytes from 0x0010 to 0x00FF have no data in the file and must come from the
  // fill value.
  return fqtest::DataRecord(0x0000, fqtest::Counting(16, 0x10)) +
         fqtest::DataRecord(0x0100, fqtest::Counting(7, 0x80)) + fqtest::EndOfFile();
}

// Composes each image twice, once by the program and once in this process through ImageFiles, and
// expects equal bytes, sizes and checksums. No expected image is written down here, so a change
// made to both paths alike would not be noticed by this case.
TEST_F(CliProcessTest, ImageGivesTheBytesAndChecksumsOfTheWindowsLoadFile) {
  WriteFile(dir / "app.hex", GappedHex());
  WriteFile(dir / "data.bin", AsText(fqtest::Counting(1001, 3)));
  // Pairs command-line options with the dialog answer that must mean the same. `--at 2000` stands
  // beside 0x2000, so the option is read as hexadecimal without a prefix, and `--fill 00` stands
  // beside the fill byte 0x00.
  struct Case {
    const char* file;
    bool isHex;
    std::vector<std::string> options;
    fq::buffer::InsertAreaChoice choice;  // what a user picks in Select Insert Area
  };
  const Case cases[] = {
      {"app.hex", true, {}, {true, 0, 0xFF, false}},
      {"app.hex", true, {"--fill-unused", "--fill", "00"}, {true, 0, 0x00, true}},
      {"data.bin", false, {"--at", "2000"}, {true, 0x2000, 0xFF, false}},
  };
  const PartRecord* part = CataloguePart(kPart);
  ASSERT_NE(part, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> arguments = {"image", "--json", "--part", kPart};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), {PathOf(c.file), "-o", PathOf("out.bin")});
    const CliResult result = Run(arguments);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;

    TargetContext ctx{};
    // The context has to be reset for the part before the file is loaded, since the load works on
    // this context and leaves its checksums in it.
    fq::parts::ResetContextForPart(ctx, *part);
    fqtest::FakeBufferHost host;
    fqtest::ScriptedChooser chooser;
    chooser.answer = c.choice;
    std::string loadPath, savePath;
    int filter = 0;
    fq::buffer::ImageFiles files(ctx, host, chooser, {loadPath, savePath, filter});
    files.PartSelected(part);
    // Load File as the window runs it: the open dialog picks the file and
    // its extension chooses the reader.
    platform::RecordingMessageService dialogs;
    dialogs.openResults_ = {{true, PathOf(c.file), 1}};
    {
      // The recording service replaces the real dialogs for this block only. LoadFile takes its
      // path from the scripted answer and so needs no user or display.
      platform::ScopedMessageService installed(&dialogs);
      files.LoadFile();
    }
    // Exactly one assignment shows that the load went through. After a refused load there would be
    // no reference image to compare with.
    ASSERT_EQ(host.assigns, 1);
    EXPECT_EQ(files.history().lastLoad.isHex, c.isHex);

    EXPECT_EQ(fqtest::ReadFile(dir / "out.bin"), AsText(host.buffer));
    const auto json = JsonCheck::TopLevel(result.out);
    ASSERT_TRUE(json) << result.out;
    // The JSON helper gives top-level values as text, so the number is compared in its decimal
    // spelling.
    EXPECT_EQ(json->at("size"), std::to_string(host.buffer.size()));
    EXPECT_EQ(json->at("bufferChecksum"), fq::buffer::FormatChecksum(ctx.codeChecksum));
    EXPECT_EQ(json->at("chipChecksum"), fq::buffer::FormatChecksum(ctx.chipChecksum));
  }
}

// The part's default ISP code, as the Insert ISP dialog's OK gives it.
class DefaultIspChooser : public fq::isp::IspCodeChooser {
 public:
  // Always returns a choice, so the insertion is never cancelled here. The fill byte and fill
  // setting are handed back as they were requested, which keeps them in step with the buffer
  // already loaded.
  std::optional<fq::isp::IspCodeChoice> Choose(const fq::isp::IspCodeRequest& request) override {
    return fq::isp::IspCodeChoice{false, "", request.fillByte, request.fillUnused};
  }
};

// Inserts the default ISP code by the program and by the window's IspInsertion, then compares the
// whole image, so a difference in position, content or fill would show.
TEST_F(CliProcessTest, IspCodeGoesWhereInsertIspPutsIt) {
  WriteFile(dir / "app.bin", AsText(fqtest::Counting(2000)));
  const CliResult result = Run({"image", "--json", "--part", kPart, "--isp", "default",
                                PathOf("app.bin"), "-o", PathOf("out.bin")});
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;

  const PartRecord* part = CataloguePart(kPart);
  ASSERT_NE(part, nullptr);
  TargetContext ctx{};
  fq::parts::ResetContextForPart(ctx, *part);
  fq::parts::OptionPanelModel options(ctx);
  // The option lists have to be set up for the part before PanelMemories is used, because the
  // insertion gets its view of the ISP memory through these options.
  options.SetUpForPart(*part);
  fqtest::FakeBufferHost host;
  fqtest::ScriptedChooser area;
  std::string loadPath, savePath, ispPath;
  int filter = 0;
  fq::buffer::ImageFiles files(ctx, host, area, {loadPath, savePath, filter});
  files.PartSelected(part);
  // The application goes in first and the ISP code second, into the same buffer. Swapping the
  // steps would no longer mirror the command, which places ISP code with an application.
  ASSERT_EQ(files.LoadImageFile(PathOf("app.bin"), false), 0);
  DefaultIspChooser chooser;
  fqtest::PanelMemories memories(options);
  fq::isp::IspInsertion isp(ctx, memories, host, chooser, ispPath,
                            [](const void*, std::string_view, int) {});
  ASSERT_EQ(isp.InsertIspCode(), fq::isp::IspInsertOutcome::Inserted);

  EXPECT_EQ(fqtest::ReadFile(dir / "out.bin"), AsText(host.buffer));
  const auto json = JsonCheck::TopLevel(result.out);
  ASSERT_TRUE(json) << result.out;
  EXPECT_EQ(json->at("chipChecksum"), fq::buffer::FormatChecksum(ctx.chipChecksum));
  // The expected choice is taken from the in-process list after the insertion, not from a fixed
  // text. In the program's JSON it sits inside a nested object, which is why the raw output is
  // searched instead of the top-level members.
  const fq::parts::OptionListSlot& ispList = options.List(fq::parts::kIspList);
  const std::string chosen =
      ispList.list.Items()[static_cast<std::size_t>(ispList.list.Selected())].text;
  EXPECT_NE(result.out.find("\"ISP-memory\":\"" + chosen + "\""), std::string::npos) << chosen;
}

TEST_F(CliProcessTest, KeptFilesMergeIntoOneBuffer) {
  WriteFile(dir / "app.hex", GappedHex());
  WriteFile(dir / "data.bin", "DATA");
  const CliResult result = Run({"image", "--part", kPart, "--keep", PathOf("app.hex"), "--at",
                                "3000", PathOf("data.bin"), "-o", PathOf("out.bin")});
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  const std::string bytes = fqtest::ReadFile(dir / "out.bin");
  // `--at 3000` is hexadecimal and the second file holds 4 bytes, so the buffer ends at 0x3000 + 4
  // = 0x3004. The first 16 bytes must still be those of the HEX file, which shows that the second
  // load did not replace the first.
  ASSERT_EQ(bytes.size(), 0x3004u);
  EXPECT_EQ(bytes.substr(0, 16), AsText(fqtest::Counting(16, 0x10)));
  EXPECT_EQ(bytes.substr(0x3000), "DATA");
  EXPECT_EQ(result.LastLine(), "OK: Buffer composed");
}

TEST_F(CliProcessTest, ExitCodesTellWhatFailed) {
  WriteFile(dir / "app.bin", AsText(fqtest::Counting(1024)));
  // 20000 bytes is more than the part's 16384, so this file is too large both as an application
  // and as custom ISP code.
  WriteFile(dir / "huge.bin", std::string(20000, 'x'));
  WriteFile(dir / "empty.bin", "");
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    // As the cases below show, 0 is success, 2 a wrong command line or a request the part cannot
    // meet, 3 a file or image problem, and 4 a failure reported by the adapter or the chip.
    int exitCode;
    // Compared as a prefix, so a case may leave out an ending that varies, such as whatever
    // follows `Cannot write`.
    const char* lastLine;
  };
  // Two cases rest on arithmetic. 1024 bytes at 0x3F00 would end at 0x4300, beyond the flash end
  // of 0x4000. The forced library result 13 must be printed as 0x000D together with the system's
  // text for that error number.
  const Case cases[] = {
      {{"image", "--part", kPart, PathOf("app.bin")}, {}, 0, "OK: Buffer composed"},
      {{"check-id", "--part", kPart}, {}, 0, "OK: KDR1016A : PASS !"},
      {{"image"}, {}, 2, "FAILED: --part is required"},
      {{"burn", "--part", kPart}, {}, 2, "FAILED: Unknown command \"burn\""},
      {{"image", "--part", "KDR9999", PathOf("app.bin")},
       {},
       2,
       "FAILED: Unknown part \"KDR9999\""},
      {{"image", "--part", kPart, PathOf("missing.bin")},
       {},
       3,
       "FAILED: Couldn't open source file: No such file or directory"},
      {{"image", "--part", kPart, PathOf("huge.bin")}, {}, 3, "FAILED: File size is too large !"},
      {{"image", "--part", kPart, PathOf("empty.bin")}, {}, 3, "FAILED: File size is zero !"},
      {{"image", "--part", kPart, "--at", "3F00", PathOf("app.bin")},
       {},
       3,
       "FAILED: Address is exceed chip size !"},
      {{"show-project", PathOf("app.bin")}, {}, 3, "FAILED: VQP is bad format !"},
      {{"image", "--part", "KDR1024S", "--isp", "default", PathOf("app.bin")},
       {},
       2,
       "FAILED: Part KDR1024S has no ISP memory"},
      {{"image", "--part", kPart, "--isp", PathOf("huge.bin"), PathOf("app.bin")},
       {},
       3,
       "FAILED: Custom ISP-code size is too large !"},
      {{"program", "--part", kPart, PathOf("app.bin")},
       {"VANTIC_FAULT=no_adapter"},
       4,
       "FAILED: Carrow is not found !"},
      {{"program", "--part", kPart, PathOf("app.bin")},
       {"VANTIC_FAULT=verify_fail"},
       4,
       "FAILED: Checksum is not match !"},
      {{"check-id", "--part", kPart},
       {"VANTIC_FAULT=locked"},
       4,
       "FAILED: KDR1016A : IC is Locked!"},
      {{"program", "--part", kPart, PathOf("app.bin")},
       {"VANTIC_RESULT_UPDATETARGET=13"},
       4,
       "FAILED: Error code = 0x000D Permission denied"},
      {{"image", "--part", kPart, PathOf("app.bin"), "-o", PathOf("no/such/out.bin")},
       {},
       3,
       "FAILED: Cannot write"},
      {{"offline", "--part", kPart, PathOf("app.bin")},
       {"VANTIC_OFFLINE=0"},
       4,
       "FAILED: Off-Line mode is not supported !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.lastLine);
    const CliResult result = Run(c.arguments, c.environment);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
    // rfind at position 0 returns 0 when the line starts with the expected text and npos
    // otherwise, so the comparison with 0 is a starts-with test.
    EXPECT_EQ(result.LastLine().rfind(c.lastLine, 0), 0u) << result.LastLine();
  }
}

// A HEX file that is not wholly readable composes nothing: the line is
// named, in the chosen language, and no output file is written or changed.
TEST_F(CliProcessTest, ACorruptHexFileNamesItsLineAndWritesNothing) {
  // The third record has a wrong checksum. Its bytes 01, 00, 20, 00 and 02 add up to 0x23, so the
  // closing byte would have to be DD, but it is DF. The two good records before it make sure that
  // the line number is really counted.
  WriteFile(dir / "bad.hex", fqtest::DataRecord(0, fqtest::Counting(16)) +
                                 fqtest::DataRecord(0x10, fqtest::Counting(16)) +
                                 ":0100200002DF\r\n" + fqtest::EndOfFile());
  CliResult result = Run({"image", "--part", kPart, PathOf("bad.hex"), "-o", PathOf("out.bin")});
  EXPECT_EQ(result.exitCode, 3) << result.out << result.err;
  EXPECT_EQ(result.LastLine(), "FAILED: Intel HEX file error at line 3 !");
  EXPECT_FALSE(std::filesystem::exists(dir / "out.bin"));

  // The second run starts with an output file already in place. Its old content must survive, so
  // the input has to be judged before the output is touched.
  WriteFile(dir / "out.bin", "OLD");
  result =
      Run({"image", "--lang", "zh", "--part", kPart, PathOf("bad.hex"), "-o", PathOf("out.bin")});
  EXPECT_EQ(result.exitCode, 3) << result.out << result.err;
  EXPECT_EQ(result.LastLine(), "FAILED: Intel HEX 文件错误 (第 3 行) !");
  std::ifstream kept(dir / "out.bin", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "OLD");
}

// Covers a value outside a list, a value outside a switch's range and an unknown option name. Each
// refusal must list the valid choices in the part's own order, so these texts change whenever the
// part's options do.
TEST_F(CliProcessTest, OptionValuesAreCheckedAgainstThePartsChoices) {
  WriteFile(dir / "app.bin", "CODE");
  CliResult result = Run({"image", "--part", kPart, "--option", "BOOT_MS=ROM", PathOf("app.bin")});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.LastLine(),
            "FAILED: Invalid value \"ROM\" for option BOOT_MS; valid choices: Main Flash, Boot "
            "Flash");

  result = Run({"image", "--part", kPart, "--option", "WDT=2", PathOf("app.bin")});
  EXPECT_EQ(result.LastLine(), "FAILED: Invalid value \"2\" for option WDT; valid choices: 0, 1");

  result = Run({"image", "--part", kPart, "--option", "SPEED=1", PathOf("app.bin")});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.LastLine(),
            "FAILED: Part KDR1016A has no option \"SPEED\"; options: ISP-memory, IAP-memory, "
            "BOOT_MS, WDT, LVR, LOCK");

  // Names and values match without regard to case, and `on` is accepted for a switch. The report
  // then shows the catalogue's spelling and the stored value, `Boot Flash` and `1`, not what was
  // typed.
  result = Run({"image", "--part", kPart, "--option", "boot_ms=boot flash", "--option", "WDT=on",
                PathOf("app.bin")});
  EXPECT_EQ(result.exitCode, 0) << result.out;
  EXPECT_NE(result.out.find("option BOOT_MS: Boot Flash\n"), std::string::npos);
  EXPECT_NE(result.out.find("option WDT: 1\n"), std::string::npos);
}

// An output file reached through a symbolic link is replaced where the link
// points, keeping its mode; the link stays, and a long name is no obstacle.
TEST_F(CliProcessTest, OutputFilesAreReplacedWhereTheyLive) {
  WriteFile(dir / "app.bin", "CODE");
  std::filesystem::create_directory(dir / "out");
  WriteFile(dir / "out" / "image.bin", "old");
  // Permission bits unlike those a newly created file usually gets. If the output were written as
  // a fresh file and put in place without copying the mode, the check at the end would fail.
  std::filesystem::permissions(dir / "out" / "image.bin", std::filesystem::perms(0640));
  // The target is relative and is resolved from the link's own folder, so it leads to
  // `out/image.bin` whatever the working directory is.
  std::filesystem::create_symlink("out/image.bin", dir / "link.bin");
  // 246 letters and a 4-character extension make 250, close to the 255-byte limit for names on
  // common file systems. A temporary name made by adding more than 5 characters to it could not be
  // created.
  const std::string longName = std::string(246, 'o') + ".bin";

  for (const std::string& output :
       {PathOf("plain.bin"), PathOf("link.bin"), PathOf("out/" + longName)}) {
    const CliResult result = Run({"image", "--part", kPart, PathOf("app.bin"), "-o", output});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.bin"));
  std::ifstream plain(dir / "plain.bin", std::ios::binary);
  const std::string expected(std::istreambuf_iterator<char>(plain), {});
  // The directly written file serves as the reference for the other two. Without this check, three
  // empty files would pass as equal.
  ASSERT_FALSE(expected.empty());
  for (const std::filesystem::path& written : {dir / "out" / "image.bin", dir / "out" / longName}) {
    std::ifstream in(written, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected) << written;
  }
  EXPECT_EQ(std::filesystem::status(dir / "out" / "image.bin").permissions(),
            std::filesystem::perms(0640));
  // The folder may hold just the link's target and the long-named file. A third entry would mean
  // that a temporary file was left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "out"),
                          std::filesystem::directory_iterator()),
            2);
}

// Saves a project with the program, opens it through the window's ProjectCommands, then shows it
// with the program again. Part, image, options and customer string have to survive both ways.
TEST_F(CliProcessTest, ProjectSavedByTheCliLoadsInTheWindowsPath) {
  WriteFile(dir / "app.hex", GappedHex());
  const std::string project = PathOf("job.vqp");
  const CliResult image = Run({"image", "--part", kPart, PathOf("app.hex"), "-o", PathOf("a.bin")});
  ASSERT_EQ(image.exitCode, 0) << image.out;
  const CliResult saved =
      Run({"save-project", "--part", kPart, "--option", "ISP-memory=1K", "--option", "WDT=1",
           PathOf("app.hex"), "-o", project, "--customer-string", "ACME-7"});
  ASSERT_EQ(saved.exitCode, 0) << saved.out << saved.err;
  EXPECT_EQ(saved.LastLine(), "OK: Project saved");

  PartRecord* catalogue = nullptr;
  fq::adapter::Adapter().GetPartNoLists(&catalogue);
  fq::adapter::TargetState state;
  // The window's state starts on the first catalogue record. The part, the image and the option
  // values checked below therefore have to come from loading the project.
  state.PartList = catalogue;
  state.CurrentPart = catalogue;
  fqtest::SelectInContext(state.ctx, *catalogue);
  fqtest::FakeWindow window;
  window.ctx = &state.ctx;
  fqtest::FakePrompts prompts;
  std::string saveVqpPath;
  fq::project::ProjectCommands commands(state, window, prompts, saveVqpPath);
  commands.LoadProject(project);

  ASSERT_NE(window.selectedPart, nullptr);
  EXPECT_EQ(fq::parts::PartDisplayName(*window.selectedPart), kPart);
  EXPECT_EQ(AsText(window.assigned), fqtest::ReadFile(dir / "a.bin"));
  std::map<std::int32_t, std::int32_t> values;
  for (const OptionValue& option : state.ctx.options) {
    // An entry with index -1 ends the option array, and nothing after it may be read.
    if (option.index == -1)
      break;
    values[option.key] = option.value;
  }
  // The choice named 1K is stored as its size in bytes, 0x400 or 1024. A key missing from the map
  // would read as 0, so a lost option fails here and in the next check.
  EXPECT_EQ(values[kIspKey], 0x400);
  EXPECT_EQ(values[kWdtKey], 1);
  EXPECT_EQ(fq::adapter::ReadRecordBytes(state.ctx.customerString, 0), "ACME-7");

  // The command line reads the project back the same way.
  const CliResult shown = Run({"show-project", "--json", project});
  ASSERT_EQ(shown.exitCode, 0) << shown.out;
  const auto json = JsonCheck::TopLevel(shown.out);
  ASSERT_TRUE(json) << shown.out;
  // The reference is composed without any options although the project was saved with two, so
  // equal checksums also show that the option values do not enter into them.
  const auto imageJson =
      JsonCheck::TopLevel(Run({"image", "--json", "--part", kPart, PathOf("app.hex")}).out);
  ASSERT_TRUE(imageJson);
  EXPECT_EQ(json->at("part"), kPart);
  EXPECT_EQ(json->at("size"), imageJson->at("size"));
  EXPECT_EQ(json->at("bufferChecksum"), imageJson->at("bufferChecksum"));
  EXPECT_EQ(json->at("chipChecksum"), imageJson->at("chipChecksum"));
  EXPECT_EQ(json->at("customerString"), "ACME-7");
  EXPECT_NE(shown.out.find("\"WDT\":\"1\""), std::string::npos);
  EXPECT_NE(shown.out.find("\"ISP-memory\":\"1K\""), std::string::npos);
}

// Follows the image into the simulated chip, whose flash is kept as a file in the state folder.
// The state lasts from one run to the next, and the later steps depend on that.
TEST_F(CliProcessTest, ProgramLeavesTheImageInTheSimulatedTarget) {
  const std::vector<std::uint8_t> app = fqtest::Counting(3000, 7);
  WriteFile(dir / "app.bin", AsText(app));
  const CliResult result = Run({"program", "--part", kPart, PathOf("app.bin")});
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_EQ(result.LastLine(), "OK: Update Target ok !");
  // Progress goes to stderr as lines when it is not a terminal.
  EXPECT_NE(result.err.find("Verifying Code: 100%"), std::string::npos) << result.err;

  const std::string flash = fqtest::ReadFile(dir / "state" / "flash.bin");
  ASSERT_EQ(flash.size(), 16384u);
  EXPECT_EQ(flash.substr(0, app.size()), AsText(app));
  // The 16384 - 3000 = 13384 bytes after the application must hold the erased value FF.
  EXPECT_EQ(flash.substr(app.size()), std::string(16384 - app.size(), '\xFF'));

  // The programmed project runs the same job.
  ASSERT_EQ(
      Run({"save-project", "--part", kPart, PathOf("app.bin"), "-o", PathOf("p.vqp")}).exitCode, 0);
  // Without this removal the second run could leave the flash untouched and the comparison would
  // still succeed on the first run's data.
  std::filesystem::remove(dir / "state" / "flash.bin");
  ASSERT_EQ(Run({"program", "--project", PathOf("p.vqp")}).exitCode, 0);
  EXPECT_EQ(fqtest::ReadFile(dir / "state" / "flash.bin"), flash);
  // Runs after programming, because it compares the file with what the simulated chip now holds. A
  // difference counts as a chip failure with exit code 4, not as a bad command line.
  const CliResult read = Run({"read-checksum", "--part", kPart, PathOf("app.bin")});
  EXPECT_EQ(read.exitCode, 0) << read.out;
  EXPECT_NE(read.out.find("match: yes"), std::string::npos);

  WriteFile(dir / "other.bin", "OTHER CODE");
  const CliResult differs = Run({"read-checksum", "--part", kPart, PathOf("other.bin")});
  EXPECT_EQ(differs.exitCode, 4);
  EXPECT_EQ(differs.LastLine(), "FAILED: Checksum is not match !");
}

TEST_F(CliProcessTest, JsonOutputIsOneValidObjectInEitherLanguage) {
  WriteFile(dir / "app.bin", "CODE");
  CliResult result = Run({"image", "--json", "--part", kPart, PathOf("app.bin")});
  ASSERT_EQ(result.exitCode, 0);
  auto json = JsonCheck::TopLevel(result.out);
  ASSERT_TRUE(json) << result.out;
  EXPECT_EQ(json->at("ok"), "true");
  EXPECT_EQ(json->at("exitCode"), "0");
  EXPECT_EQ(json->at("size"), "4");
  // Both checksums are printed as exactly four upper-case hexadecimal digits, so leading zeros
  // have to be kept.
  for (const char* key : {"bufferChecksum", "chipChecksum"}) {
    const std::string& value = json->at(key);
    ASSERT_EQ(value.size(), 4u) << key;
    EXPECT_EQ(value.find_first_not_of("0123456789ABCDEF"), std::string::npos) << value;
  }

  // With JSON on the output stream, the message for a person still goes to the error stream. Both
  // carry the text in the chosen language, while the member names stay the same.
  result = Run({"program", "--json", "--lang", "zh", "--part", kPart, PathOf("app.bin")},
               {"VANTIC_FAULT=no_adapter"});
  EXPECT_EQ(result.exitCode, 4);
  json = JsonCheck::TopLevel(result.out);
  ASSERT_TRUE(json) << result.out;
  EXPECT_EQ(json->at("ok"), "false");
  EXPECT_EQ(json->at("message"), "找不到Carrow !");
  EXPECT_NE(result.err.find("找不到Carrow !\n"), std::string::npos);

  result = Run({"image", "--lang", "zh", "--part", kPart, PathOf("empty.bin")});
  EXPECT_EQ(result.exitCode, 3);
  // Only the prefix is checked, as the rest depends on the language. Prefix and exit code do not,
  // so scripts can rely on them.
  EXPECT_EQ(result.LastLine().rfind("FAILED: ", 0), 0u);

  // Texts that came from outside are escaped, whatever bytes they hold.
  const std::string odd = std::string("a\"b\\c\td") + '\x01' + "\xff";
  result = Run({"image", "--json", "--part", odd, PathOf("app.bin")});
  EXPECT_EQ(result.exitCode, 2);
  json = JsonCheck::TopLevel(result.out);
  ASSERT_TRUE(json) << result.out;
  EXPECT_EQ(json->at("message").rfind("Unknown part \"a\"b\\c\td\x01\xEF\xBF\xBD\"", 0), 0u);
}

TEST_F(CliProcessTest, PartsListsWhatTheWindowOffers) {
  const CliResult result = Run({"parts", "--json"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ASSERT_TRUE(JsonCheck::TopLevel(result.out)) << result.out;
  // Searches for whole fragments of the raw text, so the order of the members is checked along
  // with their values. Adding or moving a member in the listing means changing these strings.
  EXPECT_NE(result.out.find("{\"name\":\"KDR1016A\",\"type\":\"Cortex-M0\",\"series\":\"KDR "
                            "Series\",\"flashSize\":16384,\"defaultFill\":\"FF\""),
            std::string::npos);
  EXPECT_NE(result.out.find("{\"name\":\"BOOT_MS\",\"kind\":\"list\",\"default\":\"Main "
                            "Flash\",\"choices\":[\"Main Flash\",\"Boot Flash\"]}"),
            std::string::npos);
  // A part the catalogue does not list is not offered.
  EXPECT_EQ(result.out.find("KDR2064X"), std::string::npos);
  // No `x.bin` was created. Exit code 2 rather than 3 shows that the part is refused before the
  // input file is opened.
  EXPECT_EQ(Run({"image", "--part", "KDR2064X", "x.bin"}).exitCode, 2);
}

// Parts of other makers: listed in their own series without options, kept
// by projects, refused where they have nothing to offer.
TEST_F(CliProcessTest, OtherMakersPartsListProgramAndTravelInProjects) {
  const CliResult parts = Run({"parts", "--json"});
  ASSERT_EQ(parts.exitCode, 0) << parts.err;
  EXPECT_NE(parts.out.find("{\"name\":\"nRF51822-256K\",\"type\":\"Cortex-M0\",\"series\":"
                           "\"Cortex-M0 (other makers)\",\"flashSize\":262144,\"defaultFill\":"
                           "\"FF\",\"customerString\":false,\"chipChecksum\":true,\"options\":[]}"),
            std::string::npos)
      << parts.out;
  EXPECT_NE(parts.out.find("\"name\":\"STM32F030x6\""), std::string::npos);
  EXPECT_NE(Run({"parts", "--lang", "zh"}).out.find("series: Cortex-M0 (其他厂商)"),
            std::string::npos);

  WriteFile(dir / "app.bin", AsText(fqtest::Counting(300, 0x40)));
  const CliResult saved =
      Run({"save-project", "--part", "nRF51822-256K", PathOf("app.bin"), "-o", PathOf("nrf.vqp")});
  ASSERT_EQ(saved.exitCode, 0) << saved.out << saved.err;
  const CliResult shown = Run({"show-project", PathOf("nrf.vqp")});
  ASSERT_EQ(shown.exitCode, 0) << shown.out << shown.err;
  // The size is that of the 300-byte image, not of the flash. Programming still leaves a full
  // flash of 262144 bytes, which is 256 * 1024, with FF after the image.
  EXPECT_NE(shown.out.find("part: nRF51822-256K\nsize: 300\n"), std::string::npos) << shown.out;

  const CliResult programmed = Run({"program", "--project", PathOf("nrf.vqp")});
  ASSERT_EQ(programmed.exitCode, 0) << programmed.out << programmed.err;
  const std::vector<std::uint8_t> flash = fqtest::ReadBytes(dir / "state" / "flash.bin");
  ASSERT_EQ(flash.size(), 262144u);
  EXPECT_EQ(std::vector<std::uint8_t>(flash.begin(), flash.begin() + 300),
            fqtest::Counting(300, 0x40));
  EXPECT_EQ(flash.back(), 0xFF);

  // No input file is given, yet the answer is about the missing ISP memory, so the part is checked
  // for that before an input is asked for.
  const CliResult isp = Run({"image", "--part", "STM32F030x6", "--isp", "default"});
  EXPECT_EQ(isp.exitCode, 2);
  EXPECT_EQ(isp.LastLine(), "FAILED: Part STM32F030x6 has no ISP memory");
}

// The counter is read as decimal and the serial number and address as hexadecimal: `100` is stored
// as 100, `1A` as 0x0000001A and `3F00` as 0x00003F00.
TEST_F(CliProcessTest, OffLineStoresTheSerialSettings) {
  WriteFile(dir / "app.bin", AsText(fqtest::Counting(64)));
  CliResult result =
      Run({"offline", "--part", kPart, PathOf("app.bin"), "--max-counter", "100", "--serial-string",
           "SN01", "--serial-number", "1A", "--serial-address", "3F00"});
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  const std::string job = fqtest::ReadFile(dir / "state" / "offline.txt");
  for (const char* line : {"max_counter = 100\n", "serial_enabled = 1\n", "serial_string = SN01\n",
                           "serial_number = 0x0000001A\n", "serial_address = 0x00003F00\n"})
    EXPECT_NE(job.find(line), std::string::npos) << line << job;

  // An address the adapter cannot use is refused, not rounded.
  result = Run({"offline", "--part", kPart, PathOf("app.bin"), "--serial-address", "3F02"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.LastLine(),
            "FAILED: Serial address must be a multiple of 4 no higher than 00003FF0");
}

// A project saved with its serial number on programs it where it was saved;
// without one the adapter gets the last 16 bytes of the flash, as ever.
TEST_F(CliProcessTest, OffLineKeepsTheSerialAddressOfAProject) {
  WriteFile(dir / "app.bin", AsText(fqtest::Counting(64)));
  const std::string plain = PathOf("plain.vqp");
  ASSERT_EQ(Run({"save-project", "--part", kPart, PathOf("app.bin"), "-o", plain}).exitCode, 0);
  struct Case {
    std::uint8_t serialEnabled;
    const char* programmed;
  };
  const Case cases[] = {{1, "serial_address = 0x00001000\n"}, {0, "serial_address = 0x00003FF0\n"}};
  for (const Case& test : cases) {
    SCOPED_TRACE(int{test.serialEnabled});
    // The window's Save VQP after its off-line dialog, through the library.
    TargetContext ctx{};
    // The context starts out zeroed and at most size - 1 characters are copied, so the path keeps
    // its closing zero.
    std::strncpy(ctx.projectPath, plain.c_str(), sizeof ctx.projectPath - 1);
    ASSERT_EQ(fq::adapter::Adapter().LoadVQP(&ctx, 0), 0);
    ASSERT_EQ(fq::adapter::Adapter().LoadVQP(&ctx, 1), 0);
    // The serial fields are set after both loads, so that loading the plain project cannot
    // overwrite them.
    ctx.serialEnabled = test.serialEnabled;
    ctx.serialAddress = 0x1000;
    const std::string project = PathOf("serial.vqp");
    // The context now names a new file, so the plain project stays as it was and the second case
    // loads the same starting point. strncpy fills the rest of the field with zeros, leaving
    // nothing of the earlier path.
    std::strncpy(ctx.projectPath, project.c_str(), sizeof ctx.projectPath - 1);
    ASSERT_EQ(fq::adapter::Adapter().SaveVQP(&ctx), 0);

    const CliResult result = Run({"offline", "--project", project});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::string job = fqtest::ReadFile(dir / "state" / "offline.txt");
    EXPECT_NE(job.find(test.programmed), std::string::npos) << job;
    EXPECT_NE(job.find(test.serialEnabled != 0 ? "serial_enabled = 1\n" : "serial_enabled = 0\n"),
              std::string::npos)
        << job;
  }
}

TEST_F(CliProcessTest, LeavesTheWindowsSettingsAlone) {
  // The settings file next to the program lies outside the fixture's folder and may or may not
  // exist on the machine running the tests. Its presence and content are noted first and must be
  // the same after both runs.
  const std::filesystem::path beside = std::filesystem::path(FQ_CLI_FOLDER) / "FlashQuill.ini";
  const bool existed = std::filesystem::exists(beside);
  const std::string before = existed ? fqtest::ReadFile(beside) : std::string();
  WriteFile(dir / "app.bin", "CODE");
  ASSERT_EQ(Run({"program", "--part", kPart, PathOf("app.bin")}).exitCode, 0);
  ASSERT_EQ(
      Run({"save-project", "--part", kPart, PathOf("app.bin"), "-o", PathOf("p.vqp")}).exitCode, 0);
  EXPECT_EQ(std::filesystem::exists(beside), existed);
  if (existed) {
    EXPECT_EQ(fqtest::ReadFile(beside), before);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "home" / ".config" / "FlashQuill"));
}

}  // namespace
}  // namespace fq::cli

namespace fq::cli {
namespace {

// The records of `history --csv`, read by the rules of RFC 4180: fields
// split at commas, quoted fields with doubled quotes, CR LF after each record.
// An empty result when the text breaks those rules.
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  // A small state machine over the text: `field` collects the current value, `fields` the current
  // record and `rows` the finished ones. The record `"a""b",c` followed by CR LF gives one row
  // with the fields `a"b` and `c`. Empty text and broken text both give no rows, so callers have
  // to check the number of rows before indexing.
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> fields;
  std::string field;
  std::size_t at = 0;
  while (at < text.size()) {
    // A quote opens a quoted field only while nothing has been collected for that field. Later in
    // a plain field it is an error, caught further down.
    if (text[at] == '"' && field.empty()) {
      for (++at;; ++at) {
        // The text ended inside a quoted field, so the closing quote is missing.
        if (at >= text.size())
          return {};
        if (text[at] == '"') {
          // Two quotes stand for one. The index moves to the second here and the loop's own step
          // moves past it; a single quote ends the field instead.
          if (at + 1 < text.size() && text[at + 1] == '"') {
            field += '"';
            ++at;
            continue;
          }
          ++at;
          break;
        }
        field += text[at];
      }
    }
    // The bounds test is needed because a closing quote may have been the last character. In that
    // case no branch applies, the loop ends, and the leftover check decides.
    if (at < text.size() && text[at] == ',') {
      fields.push_back(std::move(field));
      // A moved-from string is valid but its content is unspecified, so it is cleared before it
      // collects the next field.
      field.clear();
      ++at;
    } else if (text.compare(at, 2, "\r\n") == 0) {
      fields.push_back(std::move(field));
      field.clear();
      rows.push_back(std::move(fields));
      fields.clear();
      at += 2;
    } else if (at < text.size()) {
      // Outside quotes, a quote character or a CR or LF that is not part of a full CR LF pair
      // makes the text invalid.
      if (text[at] == '"' || text[at] == '\r' || text[at] == '\n')
        return {};
      field += text[at++];
    }
  }
  // Anything still collected means that the last record was not closed by CR LF.
  if (!field.empty() || !fields.empty())
    return {};
  return rows;
}

// Makes four runs that must be recorded and three that must not, then reads the history as CSV, as
// filtered listings and as JSON. Recorded runs are expected in the order they were made, so moving
// a run means moving its expected row.
TEST_F(CliProcessTest, RecordedRunsAreListedAndFiltered) {
  WriteFile(dir / "app.bin", AsText(fqtest::Counting(1024)));
  const CliResult image = Run({"image", "--json", "--part", kPart, PathOf("app.bin")});
  auto imageFacts = JsonCheck::TopLevel(image.out);
  ASSERT_TRUE(imageFacts) << image.out;

  EXPECT_EQ(Run({"program", "--part", kPart, PathOf("app.bin")}).exitCode, 0);
  // A failed run is recorded as well. It gives the single `fail` row that the filters below look
  // for.
  EXPECT_EQ(Run({"check-id", "--part", kPart}, {"VANTIC_FAULT=locked"}).exitCode, 4);
  EXPECT_EQ(Run({"read-checksum", "--part", kPart, PathOf("app.bin")}).exitCode, 0);
  EXPECT_EQ(Run({"offline", "--part", kPart, PathOf("app.bin")}).exitCode, 0);
  // Neither left out nor unrecorded commands add rows.
  EXPECT_EQ(Run({"program", "--no-history", "--part", kPart, PathOf("app.bin")}).exitCode, 0);
  EXPECT_EQ(Run({"image", "--part", kPart, PathOf("app.bin")}).exitCode, 0);
  // The History dialog's switch holds for the whole station.
  const auto settings = dir / "home" / ".config" / "FlashQuill" / "history.ini";
  std::filesystem::create_directories(settings.parent_path());
  // The switch is read from the settings file in the private home folder, so the next run leaves
  // no row although its command line says nothing about the history.
  WriteFile(settings, "[history]\nenabled = 0\n");
  EXPECT_EQ(Run({"program", "--part", kPart, PathOf("app.bin")}).exitCode, 0);
  WriteFile(settings, "[history]\nenabled = 1\n");

  const CliResult csv = Run({"history", "--csv"});
  ASSERT_EQ(csv.exitCode, 0) << csv.out << csv.err;
  const auto rows = CsvRows(csv.out);
  // One header row and four runs. The assertion also stops the case before a short or unreadable
  // result is indexed.
  ASSERT_EQ(rows.size(), 5u) << csv.out;
  const std::vector<std::string> header = {
      "id",      "time",        "station",         "command",
      "part",    "file",        "buffer_checksum", "chip_checksum",
      "result",  "result_code", "result_text",     "duration_ms",
      "backend", "version"};
  EXPECT_EQ(rows[0], header);
  struct Expected {
    const char* command;
    const char* result;
    const char* file;
  };
  const Expected expected[] = {
      {"program", "pass", "app.bin"},
      {"check-id", "fail", ""},
      {"read-checksum", "pass", "app.bin"},
      {"offline", "pass", "app.bin"},
  };
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    // Row 0 is the header, so run `i` is found at `i + 1`.
    const std::vector<std::string>& row = rows[i + 1];
    ASSERT_EQ(row.size(), header.size()) << csv.out;
    SCOPED_TRACE(row[3]);
    EXPECT_EQ(row[3], expected[i].command);
    EXPECT_EQ(row[4], kPart);
    // The row may hold a whole path, which differs with each temporary folder, so only the file
    // name is compared. A run without a file must leave the field empty.
    EXPECT_EQ(row[5].empty() ? "" : std::filesystem::path(row[5]).filename().string(),
              expected[i].file);
    EXPECT_EQ(row[8], expected[i].result);
    EXPECT_EQ(row[0].size(), 32u);
    ids.push_back(row[0]);
    // Runs that loaded a file must record the same two checksums that `image --json` reported for
    // it at the start.
    if (*expected[i].file != '\0') {
      EXPECT_EQ(row[6], (*imageFacts)["bufferChecksum"]);
      EXPECT_EQ(row[7], (*imageFacts)["chipChecksum"]);
    }
    EXPECT_FALSE(row[13].empty());
    EXPECT_FALSE(row[2].empty());
  }
  // The locked chip is the library's answer, with the message shown.
  EXPECT_EQ(rows[2][9], "1");
  EXPECT_EQ(rows[2][10], "KDR1016A : IC is Locked!");
  EXPECT_EQ(rows[1][9], "0");
  std::sort(ids.begin(), ids.end());
  // unique returns the end only if no two neighbours are equal, and sorting first puts equal ids
  // side by side. Both steps are needed to prove the ids distinct.
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());

  struct Listing {
    std::vector<std::string> arguments;
    std::vector<std::string> commands;
  };
  // Options are accepted both as two words and with an equals sign. The last case combines two
  // filters: the result alone would find the check-id run, so an empty list shows that both apply.
  // Finding no runs is still a success.
  const Listing listings[] = {
      {{"history"}, {"program", "check-id", "read-checksum", "offline"}},
      {{"history", "--result", "fail"}, {"check-id"}},
      {{"history", "--result=pass"}, {"program", "read-checksum", "offline"}},
      {{"history", "--since", "2000-01-01"}, {"program", "check-id", "read-checksum", "offline"}},
      {{"history", "--since", "9999-12-31T23:59:59Z"}, {}},
      {{"history", "--since", "9999-12-31", "--result", "fail"}, {}},
  };
  for (const Listing& listing : listings) {
    const CliResult result = Run(listing.arguments);
    SCOPED_TRACE(result.out);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> commands;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
      for (const char* command : {"program", "check-id", "read-checksum", "offline"}) {
        // The two spaces on either side mark a column of the listing. They keep a command word
        // inside a path or the closing count from being taken for a run.
        if (line.find(std::string("  ") + command + "  ") != std::string::npos)
          commands.push_back(command);
      }
    }
    EXPECT_EQ(commands, listing.commands);
    EXPECT_EQ(result.LastLine(), "OK: Runs listed: " + std::to_string(listing.commands.size()));
  }

  const CliResult json = Run({"history", "--json", "--result", "fail"});
  auto members = JsonCheck::TopLevel(json.out);
  ASSERT_TRUE(members) << json.out;
  // The count is taken after filtering, one failed run out of four recorded ones.
  EXPECT_EQ((*members)["message"], "Runs listed: 1");
}

// Each line must be refused with exit code 2. Among them are a day that February does not have,
// options without their value, two output formats at once, and history options on commands that do
// not take them or that contradict each other.
TEST_F(CliProcessTest, HistoryArgumentsAreChecked) {
  const std::vector<std::string> bad[] = {
      {"history", "--result", "maybe"},
      {"history", "--since", "2026-02-30"},
      {"history", "--since", "today"},
      {"history", "--since"},
      {"history", "--csv", "--json"},
      {"history", "--no-history"},
      {"history", "--part", kPart},
      {"image", "--part", kPart, "--no-history"},
      {"program", "--part", kPart, "--since", "2026-01-01"},
      {"program", "--part", kPart, "--no-history", "--history-url", "postgresql://fq:s3cret@h/db"},
      {"image", "--part", kPart, "--history-url", "postgresql://fq:s3cret@h/db"},
      {"history", "--history-url=postgresql://fq:s3cret@h/db"},
      {"check-id", "--part", kPart, "--history-url"},
  };
  for (const std::vector<std::string>& arguments : bad) {
    const CliResult result = Run(arguments);
    EXPECT_EQ(result.exitCode, 2) << arguments.back() << "\n" << result.out;
    // A url may carry a password: usage errors name the option, never its value.
    EXPECT_EQ((result.out + result.err).find("s3cret"), std::string::npos) << result.err;
  }
  // The refused commands must not even create the database at its default place under the state
  // folder.
  EXPECT_FALSE(std::filesystem::exists(dir / "home/.local/state/FlashQuill/history.sqlite"));
}

// A history that cannot be written is only reported: the run's result,
// its report and its exit code stay those of a run without a history.
TEST_F(CliProcessTest, AnUnwritableHistoryChangesNoResult) {
  WriteFile(dir / "app.bin", AsText(fqtest::Counting(1024)));
  WriteFile(dir / "not-a-folder", "x");
  std::filesystem::create_directories(dir / "taken/FlashQuill/history.sqlite");
  // The first place is a plain file, so no folder can be made below it. In the second, a folder
  // already has the database's name. Unlike missing write permission, both obstacles hold even for
  // a root user.
  const std::string places[] = {(dir / "not-a-folder").string(), (dir / "taken").string()};
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
  };
  // Includes runs that fail, one of them before the adapter is reached because its file is
  // missing. These too try to record themselves and so must report that they could not.
  const Case cases[] = {
      {{"program", "--part", kPart, PathOf("app.bin")}, {}},
      {{"program", "--part", kPart, PathOf("app.bin")}, {"VANTIC_FAULT=verify_fail"}},
      {{"check-id", "--part", kPart}, {}},
      {{"check-id", "--part", kPart}, {"VANTIC_FAULT=locked"}},
      {{"read-checksum", "--part", kPart}, {}},
      {{"offline", "--part", kPart, PathOf("app.bin")}, {"VANTIC_OFFLINE=0"}},
      {{"program", "--part", kPart, PathOf("missing.bin")}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> quiet = c.arguments;
    quiet.push_back("--no-history");
    // The same command without a history sets the standard. It runs directly before the others
    // with the same fault settings, so any difference can only come from the attempt to record.
    const CliResult reference = Run(quiet, c.environment);
    for (const std::string& place : places) {
      SCOPED_TRACE(c.arguments.front() + " " + place + " " + reference.LastLine());
      std::vector<std::string> environment = c.environment;
      // Replaces the fixture's state home for this run. The simulated chip's state is set by
      // another variable, so the reference and the compared runs share the same chip content.
      environment.push_back("XDG_STATE_HOME=" + place);
      const CliResult result = Run(c.arguments, environment);
      EXPECT_EQ(result.exitCode, reference.exitCode);
      EXPECT_EQ(result.out, reference.out);
      EXPECT_NE(result.err.find("The run was not recorded in the history: "), std::string::npos)
          << result.err;
    }
  }
}

// Command-line runs started together each leave their one row.
TEST_F(CliProcessTest, RunsStartedTogetherEachLeaveOneRow) {
  constexpr int kRuns = 6;
  // The same settings go to all children, so they share one home folder and compete for one
  // history database.
  const std::vector<std::string> environment = this->environment;
  std::vector<pid_t> children;
  for (int i = 0; i < kRuns; ++i) {
    // Each child needs its own folder, because its error output is kept there as `cli.stderr` and
    // would otherwise mix with that of the others.
    const std::filesystem::path scratch = dir / ("run" + std::to_string(i));
    std::filesystem::create_directories(scratch);
    const pid_t pid = fqtest::StartCliProcess({"check-id", "--part", kPart}, environment, scratch);
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  for (std::size_t i = 0; i < children.size(); ++i) {
    int status = 0;
    // Waits for each child by its id. The history may be read only after the last one has ended,
    // or rows could still be missing.
    ASSERT_EQ(waitpid(children[i], &status, 0), children[i]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << fqtest::ReadFile(dir / ("run" + std::to_string(i)) / "cli.stderr");
    // The exit code alone is not enough: a run that could not record itself still succeeds and
    // only mentions the history on its error stream.
    EXPECT_EQ(fqtest::ReadFile(dir / ("run" + std::to_string(i)) / "cli.stderr").find("history"),
              std::string::npos);
  }
  const auto rows = CsvRows(Run({"history", "--csv"}).out);
  // Six runs and the header make 7 rows. Fewer would mean a lost run, and equal ids in the check
  // below would mean that two runs were stored as one.
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRuns + 1));
  std::vector<std::string> ids;
  for (std::size_t i = 1; i < rows.size(); ++i)
    ids.push_back(rows[i][0]);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
}

}  // namespace
}  // namespace fq::cli
