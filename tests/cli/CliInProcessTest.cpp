/*
 * Tests the command-line parser, the JSON writer and the progress display by calling them
 * directly, without starting the program. ParseArgs hands back the parsed arguments together with
 * an optional error, so some tests read the arguments even after a failure. Parsing "--lang"
 * changes the process-wide language, which is why the parser tests share a fixture that puts
 * English back. The progress test sends the library's window messages to a ConsoleProgress and
 * compares the text it wrote.
 */
#include "CliArgs.h"
#include "ConsoleHosts.h"
#include "Json.h"
#include "TextTable.h"
#include "vantic.h"
#include "vq_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace fq::cli {
namespace {

class CliArgsTest : public ::testing::Test {
 protected:
  // Runs after each test of the fixture, even one cut short by an ASSERT, so a language chosen
  // through "--lang" can't leak into tests that expect English messages.
  ~CliArgsTest() override { fq::texts::SetLanguageIndex(fq::texts::kEnglish); }
};

TEST_F(CliArgsTest, AddressBelongsToTheFileAfterIt) {
  // "--at" applies to the next file, so code.hex before it keeps no address and data.bin gets
  // 0x3C00. The option is split at "=" into name and value, and the space in the value survives.
  const auto parsed = ParseArgs({"image", "--part", "P", "--keep", "code.hex", "--at", "0x3C00",
                                 "data.bin", "--option", "BOOT_MS=Boot Flash", "-o", "out.bin"});
  ASSERT_FALSE(parsed.error) << parsed.error->message;
  ASSERT_EQ(parsed.args.files.size(), 2u);
  EXPECT_FALSE(parsed.args.files[0].at);
  EXPECT_EQ(parsed.args.files[1].at, 0x3C00u);
  ASSERT_EQ(parsed.args.options.size(), 1u);
  EXPECT_EQ(parsed.args.options[0].first, "BOOT_MS");
  EXPECT_EQ(parsed.args.options[0].second, "Boot Flash");
  EXPECT_EQ(parsed.args.output, "out.bin");
}

TEST_F(CliArgsTest, RefusesWhatCannotWork) {
  struct Case {
    std::vector<std::string> arguments;
    const char* says;
  };
  // Each fragment may stand anywhere in the message, so a row pins the reason and not the full
  // wording. Several values sit just past a limit: "thirteen-byte" has 13 bytes against 12
  // allowed, and "123456789" has nine hex digits, more than 32 bits hold.
  const Case cases[] = {
      {{"flash"}, "Unknown command \"flash\""},
      {{"image", "a.bin"}, "--part is required"},
      {{"image", "--part", "P"}, "FILE or --isp is required"},
      {{"image", "--part", "P", "a.bin", "b.bin"}, "need --keep"},
      {{"image", "--part", "P", "--fill", "00", "a.bin"}, "needs --fill-unused"},
      {{"image", "--part", "P", "--fill", "7f", "--fill-unused", "a.bin"}, "\"7f\" for --fill"},
      {{"image", "--part", "P", "--at", "12G45", "a.bin"}, "\"12G45\" for --at"},
      {{"image", "--part", "P", "--at", "123456789", "a.bin"}, "for --at"},
      {{"image", "--part", "P", "a.bin", "--at", "100"}, "FILE after --at is required"},
      {{"image", "--part", "P", "a.bin", "--project", "x.vqp"}, "not an option of \"image\""},
      {{"program", "--project", "x.vqp", "--part", "P"}, "cannot be combined"},
      {{"save-project", "--part", "P", "a.bin"}, "-o FILE.vqp is required"},
      {{"save-project", "--part", "P", "a.bin", "-o", "x.vqp", "--customer-string",
        "seventeen-bytes!!"},
       "--customer-string"},
      {{"offline", "--part", "P", "a.bin", "--max-counter", "70000"}, "between 0 and 65534"},
      {{"offline", "--part", "P", "a.bin", "--serial-string", "thirteen-byte"}, "12 bytes"},
      {{"image", "--part"}, "--part needs a value"},
      {{"image", "--part", "P", "--option", "WDT", "a.bin"}, "\"WDT\" for --option"},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseArgs(c.arguments);
    ASSERT_TRUE(parsed.error) << c.says;
    EXPECT_NE(parsed.error->message.find(c.says), std::string::npos) << parsed.error->message;
  }
}

TEST_F(CliArgsTest, ErrorsFollowLanguageAndFormWhereverTheyAreGiven) {
  // The bad option comes before "--lang" and "--json", yet both must take effect, so the parser
  // can't stop reading at the first error.
  const auto parsed = ParseArgs({"image", "--bogus", "--lang", "zh", "--json"});
  ASSERT_TRUE(parsed.error);
  EXPECT_EQ(parsed.error->message, "未知参数 \"--bogus\"");
  EXPECT_TRUE(parsed.args.json);
}

TEST_F(CliArgsTest, AdapterChoiceForOneRun) {
  using Kind = fq::adapter::AdapterChoice::Kind;
  // The first colon alone parts the kind from the address, so the address keeps its own colon:
  // "unix:/tmp/q.sock".
  const auto gdb = ParseArgs({"check-id", "--part", "P", "--adapter", "gdb:unix:/tmp/q.sock"});
  ASSERT_FALSE(gdb.error) << gdb.error->message;
  EXPECT_EQ(gdb.args.adapter, (fq::adapter::AdapterChoice{Kind::Gdb, "unix:/tmp/q.sock"}));
  // Covers the "--name=value" spelling and an option placed before the command. The result equals
  // a default-constructed AdapterChoice.
  const auto simulated = ParseArgs({"--adapter=simulated", "program", "--part", "P", "a.bin"});
  ASSERT_FALSE(simulated.error) << simulated.error->message;
  EXPECT_EQ(simulated.args.adapter, fq::adapter::AdapterChoice{});
  // Without the option the adapter stays unset, which callers can tell apart from an explicit
  // "simulated".
  EXPECT_FALSE(ParseArgs({"parts"}).args.adapter);
  for (Command command : {Command::None, Command::Program, Command::CheckId}) {
    EXPECT_NE(fq::cli::CommandHelp(command).find("--adapter simulated|gdb:ADDRESS"),
              std::string::npos);
  }

  struct Case {
    std::vector<std::string> arguments;
    const char* says;
  };
  // The gdb rows fail for different reasons: no address, no port after the host, and port 70000,
  // which is above the TCP maximum of 65535.
  const Case cases[] = {
      {{"parts", "--adapter"}, "--adapter needs a value"},
      {{"parts", "--adapter", "gdb"}, "Invalid value \"gdb\" for --adapter; use simulated or"},
      {{"parts", "--adapter", "gdb:127.0.0.1"}, "\"gdb:127.0.0.1\" for --adapter"},
      {{"parts", "--adapter", "gdb:host:70000"}, "\"gdb:host:70000\" for --adapter"},
      {{"parts", "--adapter=jtag"}, "\"jtag\" for --adapter"},
      {{"parts", "--adapter", "gdb:", "--lang", "zh"}, "值 \"gdb:\" 对 --adapter 无效"},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseArgs(c.arguments);
    ASSERT_TRUE(parsed.error) << c.says;
    EXPECT_NE(parsed.error->message.find(c.says), std::string::npos) << parsed.error->message;
    // A row with "--lang zh" leaves Chinese active, so English is restored before the next row's
    // message is compared.
    fq::texts::SetLanguageIndex(fq::texts::kEnglish);
  }
}

TEST_F(CliArgsTest, HelpNeedsNothingElse) {
  // No part or file is given, and "--help" must keep that from being an error. The command is
  // still recorded.
  const auto parsed = ParseArgs({"program", "--help"});
  EXPECT_FALSE(parsed.error);
  EXPECT_TRUE(parsed.args.help);
  EXPECT_EQ(parsed.args.command, Command::Program);
}

TEST(CliJsonTest, StringsAreEscapedAndKeptValid) {
  // Bytes that are not valid UTF-8 each turn into U+FFFD: one for 0xFF and two for the overlong
  // pair C0 80, three in all. The valid Chinese character passes through unchanged.
  const std::string text =
      std::string("a\"b\\c\td\n") + '\x01' + "\x7f" + "中" + "\xff" + "\xc0\x80";
  EXPECT_EQ(JsonQuote(text),
            "\"a\\\"b\\\\c\\td\\n\\u0001\\u007F中\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
  JsonValue object = JsonValue::Object();
  object.Set("n", JsonValue::Number(-5));
  // Set gives back a reference to the stored value, so Append fills the array inside the object.
  object.Set("list", JsonValue::Array()).Append(JsonValue::Bool(true));
  // Setting an existing key replaces its value but keeps its place, so "n" still comes first, now
  // with 7.
  object.Set("n", JsonValue::Number(7));
  EXPECT_EQ(object.Serialize(), "{\"n\":7,\"list\":[true]}");
}

// Feeds the progress window what the library sends during Update Target and
// returns what it drew.
std::string DrawnProgress(bool terminal) {
  std::FILE* out = std::tmpfile();
  {
    // The inner block destroys the progress window before the file is read back, so anything it
    // writes while closing is part of the result.
    ConsoleProgress progress(out, terminal);
    const auto send = [&](std::uint32_t message, intptr_t value) {
      vqSendMessage(progress.handle(), message, 0, value, nullptr);
    };
    send(VANTIC_MSG_PROGRESS_SHOW, VANTIC_SHOW_SHOW);
    // The status message names the stage that the following positions belong to, so it has to be
    // sent before them.
    send(VANTIC_MSG_STATUS, VANTIC_STATUS_PROGRAMMING);
    for (int percent : {0, 5, 12, 50, 100})
      send(VANTIC_MSG_PROGRESS_POS, percent);
    send(VANTIC_MSG_STATUS, VANTIC_STATUS_VERIFYING);
    send(VANTIC_MSG_PROGRESS_POS, 100);
  }
  std::string text;
  std::rewind(out);
  for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out))
    text += static_cast<char>(c);
  std::fclose(out);
  return text;
}

TEST(CliProgressTest, BarOnATerminalLinesOtherwise) {
  // The bar is 30 cells wide, so 50% fills 15. The leading carriage return lets each update
  // overwrite the same line.
  const std::string bar = DrawnProgress(true);
  EXPECT_NE(bar.find("\rProgramming Code [###############...............]  50%"), std::string::npos)
      << bar;
  // Each stage ends its bar with a line feed, the last one when it is done.
  EXPECT_NE(bar.find("100%\n\rVerifying Code   [##############################] 100%\n"),
            std::string::npos)
      << bar;

  // Without a terminal, small steps are left out: 5% gets no line after 0%, while 12% does.
  EXPECT_EQ(DrawnProgress(false),
            "Programming Code: 0%\nProgramming Code: 12%\nProgramming Code: 50%\n"
            "Programming Code: 100%\nVerifying Code: 100%\n");
}

}  // namespace
}  // namespace fq::cli
