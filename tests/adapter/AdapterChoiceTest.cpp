/*
 * Checks how the adapter choice, simulated or GDB with an address, is parsed, displayed, stored in
 * an INI file and resolved again. The first tests call the pure functions with tables of cases.
 * The ChoiceFiles tests work on a temporary folder and steer the lookup through environment
 * variables, which are process-wide, so they are set through scoped objects and these tests must
 * not run in parallel threads of one process.
 */
#include "AdapterChoice.h"

#include "Files.h"
#include "PrivateProfile.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "vantic.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace fq::adapter {
namespace {

using fq::adapter::AdapterChoice;
using Kind = fq::adapter::AdapterChoice::Kind;

// Four forms are accepted: host:port, a bracketed IPv6 host with a port, unix: with a path, and an
// absolute device path. The ports 1 and 65535 are the accepted ends of the range, with 0 and 65536
// just outside. "033333" is refused for its length, although its value, 33333, would fit.
TEST(AdapterChoice, GdbAddressForms) {
  struct Case {
    const char* address;
    bool valid;
  };
  const Case cases[] = {
      {"127.0.0.1:3333", true},
      {"localhost:1", true},
      {"probe.lab:65535", true},
      {"[::1]:3333", true},
      {"unix:/tmp/qemu.sock", true},
      {"unix:relative.sock", true},
      {"/dev/ttyACM0", true},
      {"", false},
      {"127.0.0.1", false},           // no port
      {"127.0.0.1:", false},          // empty port
      {":3333", false},               // no host
      {"127.0.0.1:0", false},         // port 0
      {"127.0.0.1:65536", false},     // port too large
      {"127.0.0.1:033333", false},    // six digits
      {"127.0.0.1:33a3", false},      // not a number
      {"::1:3333", false},            // bare IPv6
      {"[::1:3333", false},           // unclosed bracket
      {"[]:3333", false},             // empty IPv6 host
      {"unix:", false},               // no socket path
      {"/", false},                   // no device
      {"/dev/", false},               // a folder
      {"127.0.0.1 :3333", false},     // a blank inside
      {"unix:/tmp/a b", false},       // a blank in a path
      {"/dev/tty\tACM0", false},      // a control character
      {"host:3333\nbackend", false},  // a line break would split the INI line
  };
  for (const Case& c : cases) {
    // The quotes in the failure message make the empty address and stray blanks visible.
    EXPECT_EQ(fq::adapter::IsValidGdbAddress(c.address), c.valid) << '"' << c.address << '"';
  }
}

TEST(AdapterChoice, CommandLineArgument) {
  struct Case {
    const char* text;
    std::optional<AdapterChoice> choice;
  };
  const Case cases[] = {
      {"simulated", AdapterChoice{}},
      {"SIMULATED", AdapterChoice{}},
      {"gdb:127.0.0.1:3333", AdapterChoice{Kind::Gdb, "127.0.0.1:3333"}},
      {"GDB:unix:/tmp/q.sock", AdapterChoice{Kind::Gdb, "unix:/tmp/q.sock"}},
      {"gdb:/dev/ttyACM0", AdapterChoice{Kind::Gdb, "/dev/ttyACM0"}},
      {"gdb:[::1]:2331", AdapterChoice{Kind::Gdb, "[::1]:2331"}},
      {"gdb:", std::nullopt},
      {"gdb", std::nullopt},
      {"gdb:127.0.0.1", std::nullopt},
      {"gdb:host:99999", std::nullopt},
      {"simulated:x", std::nullopt},
      {"sim", std::nullopt},
      {"", std::nullopt},
      {"openocd:127.0.0.1:3333", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fq::adapter::ParseAdapterArgument(c.text), c.choice) << '"' << c.text << '"';
  }
}

TEST(AdapterChoice, StatusText) {
  EXPECT_EQ(fq::adapter::AdapterStatusText(AdapterChoice{}), "Simulated");
  // A remembered address does not show while the simulator is chosen.
  EXPECT_EQ(fq::adapter::AdapterStatusText({Kind::Simulated, "127.0.0.1:3333"}), "Simulated");
  EXPECT_EQ(fq::adapter::AdapterStatusText({Kind::Gdb, "127.0.0.1:3333"}), "GDB 127.0.0.1:3333");
  EXPECT_EQ(fq::adapter::AdapterStatusText({Kind::Gdb, "unix:/run/q.sock"}),
            "GDB unix:/run/q.sock");
  // This state can really occur: ActiveAdapter returns GDB with an empty address when only the
  // backend key is set.
  EXPECT_EQ(fq::adapter::AdapterStatusText({Kind::Gdb, ""}), "GDB (no address)");
}

// VANTIC_INI wins when it is not empty, then XDG_CONFIG_HOME, then .config under HOME. A relative
// VANTIC_INI is joined to the library folder, while a relative XDG_CONFIG_HOME is passed over in
// favour of HOME. With none of them set the path is empty.
TEST(AdapterChoice, UserSettingsPath) {
  struct Case {
    const char* ini;
    const char* xdg;
    const char* home;
    std::string path;
  };
  const Case cases[] = {
      {"/etc/x/v.ini", "/xdg", "/home/u", "/etc/x/v.ini"},
      {"mine.ini", "/xdg", "/home/u", "/lib/fq/mine.ini"},  // beside the library
      {"~/v.ini", "/xdg", "/home/u", "/home/u/v.ini"},
      {nullptr, "/xdg", "/home/u", "/xdg/vantic/vantic.ini"},
      {"", "/xdg", "/home/u", "/xdg/vantic/vantic.ini"},
      {nullptr, "relative", "/home/u", "/home/u/.config/vantic/vantic.ini"},
      {nullptr, nullptr, "/home/u", "/home/u/.config/vantic/vantic.ini"},
      {nullptr, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    // All three variables are set for each case, so the settings of the machine running the test
    // cannot leak into the result.
    fqtest::ScopedEnv ini("VANTIC_INI", c.ini);
    fqtest::ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    fqtest::ScopedEnv home("HOME", c.home);
    EXPECT_EQ(fq::adapter::UserSettingsPath("/lib/fq/"), c.path)
        << (c.ini ? c.ini : "-") << ' ' << (c.xdg ? c.xdg : "-") << ' ' << (c.home ? c.home : "-");
  }
}

// Gives each test its own user file path and library folder, with VANTIC_INI pointing at the user
// file and the two override variables cleared, so that only what a test sets up can decide the
// choice.
class ChoiceFiles : public ::testing::Test {
 protected:
  // The order of the members matters: the paths are built from dir, and ini takes its value from
  // user. Destruction runs in reverse, so the environment is put back before the folder object
  // goes.
  fqtest::TempDir dir;
  std::filesystem::path user = dir / "user" / "vantic.ini";
  // The trailing slash is needed because the file name is appended by plain string concatenation.
  std::string libraryFolder = (dir / "lib").string() + "/";
  fqtest::ScopedEnv ini{"VANTIC_INI", user.c_str()};
  fqtest::ScopedEnv backend{"VANTIC_BACKEND", nullptr};
  fqtest::ScopedEnv address{"VANTIC_GDB_ADDRESS", nullptr};

  // The user file's folder is deliberately not created here: the first write test relies on its
  // absence, and tests that write the file themselves must create it first.
  ChoiceFiles() { std::filesystem::create_directories(dir / "lib"); }

  // The fallback text tells an absent key from one with an empty value.
  std::string Read(const char* key) const {
    return platform::GetProfileString(user, "vantic", key, "<missing>", 256);
  }
};

TEST_F(ChoiceFiles, WritingKeepsTheFilesOtherLinesAndCreatesItsFolder) {
  // Neither the file nor its folder exists yet, so this write has to create both.
  EXPECT_EQ(fq::adapter::WriteAdapterChoice(user.string(), {Kind::Gdb, "127.0.0.1:3333"}), 0);
  EXPECT_EQ(Read("backend"), "gdb");
  EXPECT_EQ(Read("gdb.address"), "127.0.0.1:3333");

  // The starting file has a comment, unrelated keys, spaces around "=" and a second section with
  // the same key name, each of which a careless rewrite would lose or change.
  fqtest::WriteFile(user,
                    "; my probe\n"
                    "[vantic]\n"
                    "gdb.reset = reset run\n"
                    "backend = simulated\n"
                    "gdb.address = 10.0.0.2:3333\n"
                    "speed = 0\n"
                    "[other]\n"
                    "backend = keep\n");
  EXPECT_EQ(fq::adapter::WriteAdapterChoice(user.string(), {Kind::Gdb, "unix:/tmp/q.sock"}), 0);
  // The whole file is compared: the two keys are replaced where they stood, now without spaces
  // around "=", while the other lines keep their spacing and [other] keeps its own backend.
  EXPECT_EQ(fqtest::ReadFile(user),
            "; my probe\n"
            "[vantic]\n"
            "gdb.reset = reset run\n"
            "backend=gdb\n"
            "gdb.address=unix:/tmp/q.sock\n"
            "speed = 0\n"
            "[other]\n"
            "backend = keep\n");

  // Simulated keeps the address for the next time GDB is chosen.
  EXPECT_EQ(fq::adapter::WriteAdapterChoice(user.string(), {Kind::Simulated, "ignored:1"}), 0);
  EXPECT_EQ(Read("backend"), "simulated");
  // "ignored:1" has the form of a valid address, so it is the simulated kind that keeps it out of
  // the file.
  EXPECT_EQ(Read("gdb.address"), "unix:/tmp/q.sock");
  EXPECT_EQ(Read("gdb.reset"), "reset run");
}

TEST_F(ChoiceFiles, AnInvalidAddressWritesNothing) {
  std::filesystem::create_directories(user.parent_path());
  fqtest::WriteFile(user, "[vantic]\nbackend = simulated\n");
  for (const char* bad : {"", "127.0.0.1", "host:0", "unix:"}) {
    EXPECT_EQ(fq::adapter::WriteAdapterChoice(user.string(), {Kind::Gdb, bad}), EINVAL) << bad;
  }
  // Even a write of the backend key alone would show here, since a rewritten line loses the spaces
  // around "=".
  EXPECT_EQ(fqtest::ReadFile(user), "[vantic]\nbackend = simulated\n");
}

// A regular file stands where the folder would have to be, so creating the folder must fail. Any
// nonzero code will do there, but an empty path must give exactly ENOENT; the default simulated
// choice is passed with it, so no address check can be the cause.
TEST_F(ChoiceFiles, AFolderThatCannotBeMadeIsReported) {
  fqtest::WriteFile(dir / "plain", "a file, not a folder");
  const std::string blocked = (dir / "plain" / "vantic.ini").string();
  EXPECT_NE(fq::adapter::WriteAdapterChoice(blocked, {Kind::Gdb, "127.0.0.1:3333"}), 0);
  EXPECT_EQ(fq::adapter::WriteAdapterChoice("", {}), ENOENT);
}

// Each key comes from the environment, then the user's file, then the file
// beside the library, and the two keys are looked up independently.
TEST_F(ChoiceFiles, ActiveChoiceFollowsTheLibrarysOrder) {
  struct Case {
    const char* name;
    const char* envBackend;
    const char* envAddress;
    const char* userText;
    const char* libraryText;
    AdapterChoice expected;
  };
  // "user over library" takes simulated from the user file but h:1 from the library file, as the
  // user file has no address. A blank value counts as not set: with "backend=" in the user file
  // the search goes on and finds gdb. An unknown name such as jtag ends up as the default
  // simulated choice.
  const Case cases[] = {
      {"nothing set", nullptr, nullptr, "", "", {}},
      {"user file",
       nullptr,
       nullptr,
       "[vantic]\nbackend=gdb\ngdb.address=h:1\n",
       "",
       {Kind::Gdb, "h:1"}},
      {"library file",
       nullptr,
       nullptr,
       "",
       "[vantic]\nbackend=GDB\ngdb.address=/dev/ttyACM0\n",
       {Kind::Gdb, "/dev/ttyACM0"}},
      {"user over library",
       nullptr,
       nullptr,
       "[vantic]\nbackend=simulated\n",
       "[vantic]\nbackend=gdb\ngdb.address=h:1\n",
       {Kind::Simulated, "h:1"}},
      {"keys looked up apart",
       nullptr,
       nullptr,
       "[vantic]\nbackend=gdb\n",
       "[vantic]\ngdb.address=lib:2\n",
       {Kind::Gdb, "lib:2"}},
      {"blank user value",
       nullptr,
       nullptr,
       "[vantic]\nbackend=\n",
       "[vantic]\nbackend=gdb\ngdb.address=h:3\n",
       {Kind::Gdb, "h:3"}},
      {"environment first",
       "gdb",
       "unix:/e.sock",
       "[vantic]\nbackend=simulated\ngdb.address=h:1\n",
       "",
       {Kind::Gdb, "unix:/e.sock"}},
      {"environment simulated",
       "simulated",
       nullptr,
       "[vantic]\nbackend=gdb\ngdb.address=h:1\n",
       "",
       {Kind::Simulated, "h:1"}},
      {"blank variable",
       " ",
       nullptr,
       "[vantic]\nbackend=gdb\ngdb.address=h:1\n",
       "",
       {Kind::Gdb, "h:1"}},
      {"unknown backend", nullptr, nullptr, "[vantic]\nbackend=jtag\n", "", {}},
      {"gdb without address", nullptr, nullptr, "[vantic]\nbackend=gdb\n", "", {Kind::Gdb, ""}},
  };
  for (const Case& c : cases) {
    fqtest::ScopedEnv envBackend("VANTIC_BACKEND", c.envBackend);
    fqtest::ScopedEnv envAddress("VANTIC_GDB_ADDRESS", c.envAddress);
    std::filesystem::create_directories(user.parent_path());
    // Both files are rewritten for every case, even with empty text, so nothing is left over from
    // the case before.
    fqtest::WriteFile(user, c.userText);
    fqtest::WriteFile(libraryFolder + "vantic.ini", c.libraryText);
    EXPECT_EQ(fq::adapter::ActiveAdapter(libraryFolder), c.expected) << c.name;
  }
}

// The window shows what the linked library will really use: its own account
// of the adapter, read without connecting, must agree with ours.
TEST_F(ChoiceFiles, ActiveChoiceAgreesWithTheLinkedLibrary) {
  const auto libraryText = [] {
    std::uint8_t info[VANTIC_CARROW_INFO_SIZE] = {};
    EXPECT_EQ(GetCarrowInformation(info), VANTIC_OK);
    std::string text;
    // The text is stored as two-byte units, low byte first, and ends at a zero unit or at the end
    // of the 260-byte field. Only the low byte is kept, which is enough for the ASCII addresses
    // used here.
    for (std::size_t i = 0; i + 1 < 260 && (info[i] != 0 || info[i + 1] != 0); i += 2)
      text += static_cast<char>(info[i]);
    return std::string(reinterpret_cast<const char*>(info + 260), 3) + "|" + text;
  };
  struct Case {
    const char* envBackend;
    const char* envAddress;
    const char* userText;
    AdapterChoice expected;
  };
  // Each case settles both the backend and the address through the environment or the user file.
  // These come before the file beside the library, so such a file cannot change the outcome.
  const Case cases[] = {
      {nullptr,
       nullptr,
       "[vantic]\nbackend=gdb\ngdb.address=127.0.0.1:3333\n",
       {Kind::Gdb, "127.0.0.1:3333"}},
      {"gdb", "unix:/tmp/e.sock", "[vantic]\nbackend=simulated\n", {Kind::Gdb, "unix:/tmp/e.sock"}},
      {"simulated", nullptr, "[vantic]\nbackend=gdb\ngdb.address=h:1\n", {Kind::Simulated, "h:1"}},
  };
  for (const Case& c : cases) {
    fqtest::ScopedEnv envBackend("VANTIC_BACKEND", c.envBackend);
    fqtest::ScopedEnv envAddress("VANTIC_GDB_ADDRESS", c.envAddress);
    std::filesystem::create_directories(user.parent_path());
    fqtest::WriteFile(user, c.userText);
    const AdapterChoice ours = fq::adapter::ActiveAdapter();
    EXPECT_EQ(ours, c.expected) << c.userText;
    // Read while this case's variables and file are still in place, so both sides answer for the
    // same settings.
    const std::string theirs = libraryText();
    if (ours.kind == Kind::Gdb) {
      EXPECT_EQ(theirs, "GDB|" + fq::adapter::AdapterStatusText(ours));
    } else {
      // For the simulator only the tag is compared, not the descriptive text after it.
      EXPECT_EQ(theirs.substr(0, 4), "SIM|");
    }
  }
}

TEST_F(ChoiceFiles, AnOverrideLastsForItsScope) {
  std::filesystem::create_directories(user.parent_path());
  fqtest::WriteFile(user, "[vantic]\nbackend=gdb\ngdb.address=h:1\n");
  {
    // A simulated override changes the kind only: the address h:1 still comes from the user file.
    fq::adapter::AdapterOverride run(AdapterChoice{});
    EXPECT_EQ(fq::adapter::ActiveAdapter(libraryFolder), (AdapterChoice{Kind::Simulated, "h:1"}));
  }
  EXPECT_EQ(fq::adapter::ActiveAdapter(libraryFolder), (AdapterChoice{Kind::Gdb, "h:1"}));
  // Set only after the check above, because an address in the environment would win over h:1 from
  // the file.
  fqtest::ScopedEnv previous("VANTIC_GDB_ADDRESS", "before:9");
  {
    fq::adapter::AdapterOverride run(AdapterChoice{Kind::Gdb, "unix:/x.sock"});
    EXPECT_EQ(fq::adapter::ActiveAdapter(libraryFolder),
              (AdapterChoice{Kind::Gdb, "unix:/x.sock"}));
  }
  // The backend variable was unset before the override and must be unset again, while the address
  // variable must get its old value back. An override that merely cleared both on leaving would
  // pass this check and fail the next two.
  EXPECT_EQ(std::getenv("VANTIC_BACKEND"), nullptr);
  ASSERT_NE(std::getenv("VANTIC_GDB_ADDRESS"), nullptr);
  EXPECT_STREQ(std::getenv("VANTIC_GDB_ADDRESS"), "before:9");
}

}  // namespace
}  // namespace fq::adapter
