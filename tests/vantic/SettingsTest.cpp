// Where each setting comes from: the environment, then the user's file (the
// one VANTIC_INI names, else the per-user one), then vantic.ini beside the
// library, key by key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "Settings.h"
#include "VanticFixture.h"

namespace vantic {
namespace {

using vantictest::WriteFile;

// Keeps HOME and XDG_CONFIG_HOME as they were.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : name_(name) {
    if (const char* v = std::getenv(name))
      value_ = v;
  }
  ~SavedVariable() {
    if (value_) {
      setenv(name_, value_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> value_;
};

class SettingsTest : public vantictest::VanticTest {
 protected:
  void SetUp() override {
    VanticTest::SetUp();
    unsetenv("VANTIC_INI");
    unsetenv("VANTIC_STATE_DIR");
    unsetenv("VANTIC_SPEED");
    std::filesystem::create_directories(dir_ / "lib");
    std::filesystem::create_directories(dir_ / "home");
    setenv("HOME", (dir_ / "home").c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
  }

  vantic::Settings Read() { return vantic::ReadSettingsFrom((dir_ / "lib").string() + "/"); }

  SavedVariable home_{"HOME"};
  SavedVariable xdg_{"XDG_CONFIG_HOME"};
};

TEST_F(SettingsTest, EachKeyComesFromTheFirstSourceThatGivesIt) {
  WriteFile(dir_ / "lib" / "vantic.ini",
            "[vantic]\nbackend = gdb\ngdb.address = 127.0.0.1:3333\ngdb.timeout = 100\n"
            "gdb.reset = reset run\nspeed = 5\n");
  WriteFile(dir_ / "user.ini",
            "[vantic]\ngdb.address = unix:/run/probe.sock\ngdb.timeout = 200\n"
            "gdb.reset =\n");
  setenv("VANTIC_INI", (dir_ / "user.ini").c_str(), 1);
  setenv("VANTIC_GDB_TIMEOUT", "700", 1);
  setenv("VANTIC_SPEED", "  ", 1);  // blank: not given

  vantic::Settings s = Read();
  EXPECT_EQ(s.backend, vantic::Backend::Gdb);       // beside the library
  EXPECT_EQ(s.gdbAddress, "unix:/run/probe.sock");  // the user's file
  EXPECT_EQ(s.gdbTimeoutMs, 700u);                  // the environment
  EXPECT_EQ(s.gdbReset, "reset run");  // a blank value in the user's file is not a value
  EXPECT_EQ(s.speedKiB, 5u);
  EXPECT_FALSE(s.badSetting);
  EXPECT_EQ(s.gdbConnectCommands, "");
}

TEST_F(SettingsTest, TheUsersFileIsThePerUserOneUnlessVanticIniNamesAnother) {
  WriteFile(dir_ / "lib" / "vantic.ini", "[vantic]\ngdb.address = library\n");
  std::filesystem::create_directories(dir_ / "home" / ".config" / "vantic");
  WriteFile(dir_ / "home" / ".config" / "vantic" / "vantic.ini", "[vantic]\ngdb.address = home\n");
  std::filesystem::create_directories(dir_ / "xdg" / "vantic");
  WriteFile(dir_ / "xdg" / "vantic" / "vantic.ini", "[vantic]\ngdb.address = xdg\n");
  WriteFile(dir_ / "named.ini", "[vantic]\ngdb.address = named\n");

  EXPECT_EQ(Read().gdbAddress, "home");
  setenv("XDG_CONFIG_HOME", (dir_ / "xdg").c_str(), 1);
  EXPECT_EQ(Read().gdbAddress, "xdg");
  setenv("VANTIC_INI", (dir_ / "named.ini").c_str(), 1);
  EXPECT_EQ(Read().gdbAddress, "named");
  // A named file that does not exist hides the per-user one, not the library's.
  setenv("VANTIC_INI", (dir_ / "missing.ini").c_str(), 1);
  EXPECT_EQ(Read().gdbAddress, "library");
  // A relative name is taken from the library's folder.
  WriteFile(dir_ / "lib" / "other.ini", "[vantic]\ngdb.address = beside\n");
  setenv("VANTIC_INI", "other.ini", 1);
  EXPECT_EQ(Read().gdbAddress, "beside");
}

TEST_F(SettingsTest, AValueNotUnderstoodNamesWhereItCameFrom) {
  WriteFile(dir_ / "lib" / "vantic.ini", "[vantic]\ngdb.timeout = soon\n");
  vantic::Settings s = Read();
  EXPECT_TRUE(s.badSetting);
  EXPECT_EQ(s.gdbTimeoutMs, 5000u);
  EXPECT_NE(s.badSettingText.find((dir_ / "lib" / "vantic.ini").string()), std::string::npos)
      << s.badSettingText;

  for (const char* value : {"0", "3600001", "-5"}) {
    setenv("VANTIC_GDB_TIMEOUT", value, 1);
    s = Read();
    EXPECT_TRUE(s.badSetting) << value;
    EXPECT_NE(s.badSettingText.find("VANTIC_GDB_TIMEOUT"), std::string::npos) << s.badSettingText;
  }
  setenv("VANTIC_BACKEND", "jtag", 1);
  EXPECT_EQ(Read().backend, vantic::Backend::Simulated);
}

}  // namespace
}  // namespace vantic
