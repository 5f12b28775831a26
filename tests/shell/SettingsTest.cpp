/*
 * Exercises how settings are located, loaded and saved, against real INI files in scratch folders.
 * LocateSettings comes first: it derives the settings file from the program path and settles the
 * language from that file or else from the locale. LoadSettings then fills values_, which the
 * tests change before SaveSettings carries the differences back. The language stands apart from
 * that cycle and reaches the file through LocateSettings and WriteLanguage. Many expectations read
 * the file again, so they see what is on disk rather than what the object remembers.
 */
#include "Files.h"
#include "PrivateProfile.h"
#include "ScopedEnv.h"
#include "Settings.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fq::shell {
namespace {

using fqtest::ReadFile;
using fqtest::WriteFile;

// The fallback text tells a missing key from a key stored with an empty value, which would
// otherwise both read as empty.
std::string Stored(const std::filesystem::path& file, const char* key) {
  return platform::GetProfileString(file, "SETTING", key, "<absent>", 2048);
}

// Members are initialised in declaration order, so dir must stay first: the other two are built
// from it. The program is only a path here; no file is created for it.
struct Folder {
  fqtest::TempDir dir;
  std::string program = (dir / "flashquill").string();
  std::filesystem::path ini = dir / "FlashQuill.ini";
};

TEST(Settings, FirstStartWithChineseLocaleWritesLanguageAtOnce) {
  Folder f;
  Settings settings;
  settings.LocateSettings(f.program, "zh_CN.UTF-8");
  EXPECT_EQ(settings.LanguageIndex(), 1);
  EXPECT_EQ(settings.ProgramFolder(), f.dir.path().string() + "/");
  EXPECT_EQ(settings.SettingsPath(), f.ini.string());
  EXPECT_EQ(Stored(f.ini, "LanguageID"), "1");
  EXPECT_NE(ReadFile(f.ini).find("[SETTING]"), std::string::npos);

  // The file now holds just the language, so loading it has to leave the remaining values at their
  // empty defaults.
  settings.LoadSettings();
  EXPECT_EQ(settings.values_.loadFilePath, "");
  EXPECT_EQ(settings.values_.partNo, "");
  EXPECT_EQ(settings.values_.lastFilterIndex, 0);
}

TEST(Settings, LanguageComesFromTheLocaleOnlyWhenNoneIsStored) {
  struct Case {
    const char* stored;  // nullptr: no LanguageID in the file
    const char* locale;
    int language;
    const char* storedAfter;
  };
  // An absent key and -1 both count as no choice, so the locale decides and its result is stored.
  // The other stored values stay as they are, even unusable ones: 7 and abc select language 0 but
  // keep their text in the file.
  const Case cases[] = {
      {nullptr, "en_US.UTF-8", 0, "0"}, {nullptr, "zh_CN", 1, "1"},
      {nullptr, "zh_TW.UTF-8", 0, "0"}, {"0", "zh_CN", 0, "0"},
      {"1", "en_US", 1, "1"},           {"7", "zh_CN", 0, "7"},
      {"-1", "zh_CN", 1, "1"},          {"abc", "zh_CN", 0, "abc"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.stored ? test.stored : "(none)") + " " + test.locale);
    Folder f;
    // Without a stored language the file still has another key, so this row is an existing file
    // that lacks a choice, not a first start.
    WriteFile(f.ini, test.stored ? std::string("[SETTING]\nLanguageID=") + test.stored + "\n"
                                 : "[SETTING]\nPartNo=X\n");
    Settings settings;
    settings.LocateSettings(f.program, test.locale);
    EXPECT_EQ(settings.LanguageIndex(), test.language);
    EXPECT_EQ(Stored(f.ini, "LanguageID"), test.storedAfter);
  }
}

TEST(Settings, LocaleNamesThatMeanSimplifiedChineseOfChina) {
  // Both zh and the region CN are needed, so zh alone and zh_TW give 0. An encoding, a modifier, a
  // hyphen or a script part does not matter, while zhx_CN shows that the language part must match
  // as a whole.
  const std::pair<const char*, int> cases[] = {
      {"zh_CN", 1},
      {"zh_CN.UTF-8", 1},
      {"zh_CN.GB18030@x", 1},
      {"zh-CN", 1},
      {"zh_Hans_CN", 1},
      {"zh_TW", 0},
      {"zh_HK.UTF-8", 0},
      {"zh", 0},
      {"en_US", 0},
      {"C", 0},
      {"", 0},
      {"zhx_CN", 0},
  };
  for (const auto& [name, language] : cases) {
    EXPECT_EQ(DefaultLanguageForLocale(name), language) << name;
  }
}

TEST(Settings, LastFilterIndexIsReadAsOneToFive) {
  struct Case {
    const char* stored;  // nullptr: key absent
    int index;
  };
  // Empty and absent mean unset and load as 0. Other text outside 1 to 5 becomes 1 rather than the
  // nearest bound, so 7 gives 1 and not 5. A leading blank is skipped.
  const Case cases[] = {{"7", 1},   {"0", 1},  {"3", 3},  {"5", 5},    {"", 0},
                        {"abc", 1}, {"-2", 1}, {" 4", 4}, {nullptr, 0}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.stored ? test.stored : "(absent)");
    Folder f;
    WriteFile(f.ini, std::string("[SETTING]\nLanguageID=0\n") +
                         (test.stored ? std::string("LastFilterIndex=") + test.stored + "\n" : ""));
    Settings settings;
    settings.LocateSettings(f.program, "");
    settings.LoadSettings();
    EXPECT_EQ(settings.values_.lastFilterIndex, test.index);
  }
}

TEST(Settings, SaveWritesOnlyValuesThatChangedBeyondLetterCase) {
  Folder f;
  const std::string original =
      "[SETTING]\nLanguageID=1\nLoadFilePath=/Data/Image.BIN\nSaveBufferPath=/keep/me.bin\n"
      "PartNo=KDR1001\nLastFilterIndex=2\n";
  WriteFile(f.ini, original);
  Settings settings;
  settings.LocateSettings(f.program, "");
  settings.LoadSettings();
  // If loading changed the letter case, the case-only comparison that follows would prove nothing,
  // so the test stops here.
  ASSERT_EQ(settings.values_.loadFilePath, "/Data/Image.BIN");

  // Only the letter case differs: not written back.
  settings.values_.loadFilePath = "/data/image.bin";
  settings.SaveSettings();
  // Comparing the whole file also catches a save that merely reorders or reformats the keys.
  EXPECT_EQ(ReadFile(f.ini), original);

  settings.values_.partNo = "KDR2002";
  settings.values_.saveVqpPath = "/projects/job.vqp";
  settings.values_.lastFilterIndex = 4;
  // This save meets three situations at once: PartNo replaces a stored value, SaveVqpPath adds a
  // key the file did not have, and LoadFilePath still differs only in case and keeps its stored
  // spelling.
  settings.SaveSettings();
  EXPECT_EQ(Stored(f.ini, "LoadFilePath"), "/Data/Image.BIN");
  EXPECT_EQ(Stored(f.ini, "SaveBufferPath"), "/keep/me.bin");
  EXPECT_EQ(Stored(f.ini, "PartNo"), "KDR2002");
  EXPECT_EQ(Stored(f.ini, "SaveVqpPath"), "/projects/job.vqp");
  EXPECT_EQ(Stored(f.ini, "LastFilterIndex"), "4");
  // An empty remembered value matches an absent key.
  EXPECT_EQ(Stored(f.ini, "InsertIspPath"), "<absent>");
  EXPECT_EQ(Stored(f.ini, "LanguageID"), "1");
}

TEST(Settings, RecentFilesAreKeptInOrderAndExactly) {
  Folder f;
  WriteFile(f.ini,
            "[SETTING]\nLanguageID=0\nRecentFile1=/b/two.hex\nRecentFile2=\n"
            "RecentFile3=/a/one.bin\n");
  Settings settings;
  settings.LocateSettings(f.program, "");
  settings.LoadSettings();
  // A gap in the stored slots does not leave a hole in the list.
  ASSERT_EQ(settings.values_.recentFiles, (std::vector<std::string>{"/b/two.hex", "/a/one.bin"}));

  // Unlike the remembered paths, a change of letter case is written.
  settings.values_.recentFiles = {"/A/one.bin", "/b/two.hex"};
  settings.SaveSettings();
  EXPECT_EQ(Stored(f.ini, "RecentFile1"), "/A/one.bin");
  EXPECT_EQ(Stored(f.ini, "RecentFile2"), "/b/two.hex");
  // The loaded list had two entries but came from slots 1 and 3. The slot past the end is blanked,
  // not removed; left alone, the old /a/one.bin would join the list again on the next load.
  EXPECT_EQ(Stored(f.ini, "RecentFile3"), "");

  std::vector<std::string> full;
  for (int n = 1; n <= 8; ++n) {
    full.push_back("/f/" + std::to_string(n) + ".bin");
  }
  settings.values_.recentFiles = full;
  settings.SaveSettings();
  // A fresh object is used so that the list can only come from the file.
  Settings again;
  again.LocateSettings(f.program, "");
  again.LoadSettings();
  EXPECT_EQ(again.values_.recentFiles, full);
  EXPECT_EQ(Stored(f.ini, "RecentFile9"), "<absent>");
}

TEST(Settings, UnsetFilterIndexIsWrittenAsZeroAndReadBackAsOne) {
  Folder f;
  WriteFile(f.ini, "[SETTING]\nLanguageID=0\nLastFilterIndex=\n");
  Settings settings;
  settings.LocateSettings(f.program, "");
  settings.LoadSettings();
  EXPECT_EQ(settings.values_.lastFilterIndex, 0);
  // Nothing changed since loading, yet the key goes from empty to 0: an unchanged value in memory
  // does not mean an untouched key.
  settings.SaveSettings();
  EXPECT_EQ(Stored(f.ini, "LastFilterIndex"), "0");

  Settings next;
  next.LocateSettings(f.program, "");
  next.LoadSettings();
  // The stored 0 is now a number outside 1 to 5 and no longer an empty value, so unset does not
  // survive a save and a reload.
  EXPECT_EQ(next.values_.lastFilterIndex, 1);
}

TEST(Settings, SaveDoesNotCreateAMissingFile) {
  Folder f;
  Settings settings;
  settings.LocateSettings(f.program, "en_US");
  // LocateSettings has just created the file, so it must be removed to reach this case. The new
  // part number is then dropped without bringing the file back.
  std::filesystem::remove(f.ini);
  settings.values_.partNo = "KDR1001";
  settings.SaveSettings();
  EXPECT_FALSE(std::filesystem::exists(f.ini));
}

TEST(Settings, LanguageIsRewrittenOnEveryChange) {
  Folder f;
  Settings settings;
  settings.LocateSettings(f.program, "en_US");
  // WriteLanguage stores at once; no SaveSettings call is needed.
  settings.WriteLanguage(1);
  EXPECT_EQ(Stored(f.ini, "LanguageID"), "1");
  settings.WriteLanguage(0);
  EXPECT_EQ(Stored(f.ini, "LanguageID"), "0");
}

TEST(Settings, ProgramPathThatIsTooLongOrUnknownUsesNoSettingsFile) {
  Folder f;
  // Folder, slash and name add up to 260 characters. The subtraction is unsigned, so the scratch
  // folder's own path has to be shorter than 259.
  const std::string longName(259 - f.dir.path().string().size(), 'p');
  Settings tooLong;
  tooLong.LocateSettings((f.dir / longName).string(), "zh_CN");
  // Without a settings file the locale is not used either: zh_CN still gives language 0.
  EXPECT_EQ(tooLong.LanguageIndex(), 0);
  EXPECT_EQ(tooLong.SettingsPath(), "");

  Settings unknown;
  unknown.LocateSettings("", "zh_CN");
  EXPECT_EQ(unknown.LanguageIndex(), 0);

  // A settings path that would not fit is not used either: the folder
  // leaves room for the program's name but not for "FlashQuill.ini".
  const std::string deepFolder(250 - f.dir.path().string().size() - 2, 'q');
  const std::string program = (f.dir / deepFolder / "f").string();
  ASSERT_EQ(program.size(), 251u);
  std::filesystem::create_directory(f.dir / deepFolder);
  Settings noRoom;
  noRoom.LocateSettings(program, "zh_CN");
  EXPECT_EQ(noRoom.SettingsPath(), "");
  EXPECT_EQ(noRoom.LanguageIndex(), 0);

  // With an empty settings path both writers must do nothing, rather than create a file somewhere
  // else.
  tooLong.WriteLanguage(1);
  tooLong.SaveSettings();
  // This call throws on a folder that has content, so it also proves that nothing was written into
  // the deep folder.
  std::filesystem::remove(f.dir / deepFolder);
  EXPECT_TRUE(std::filesystem::is_empty(f.dir.path()));
}

TEST(Settings, SettingsFolderIsBesideAPortableProgramElseInTheUserConfiguration) {
  struct Case {
    bool portable;
    const char* home;
    const char* xdgConfigHome;
    const char* folder;
  };
  // A portable program ignores the environment. Otherwise an absolute XDG_CONFIG_HOME wins over
  // HOME, a closing slash is not doubled, and an empty result means that there is no place for
  // settings.
  const Case cases[] = {
      {true, "/home/u", "/cfg", "/opt/fq/bin/"},
      {true, "", "", "/opt/fq/bin/"},
      {false, "/home/u", "", "/home/u/.config/FlashQuill/"},
      {false, "/home/u/", "", "/home/u/.config/FlashQuill/"},
      {false, "/home/u", "/cfg", "/cfg/FlashQuill/"},
      {false, "/home/u", "/cfg/", "/cfg/FlashQuill/"},
      {false, "", "/cfg", "/cfg/FlashQuill/"},
      // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask.
      {false, "/home/u", "cfg", "/home/u/.config/FlashQuill/"},
      {false, "", "cfg", ""},
      {false, "", "", ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.portable ? "portable" : "installed") + " HOME=" + test.home +
                 " XDG_CONFIG_HOME=" + test.xdgConfigHome);
    platform::UserEnvironment user;
    user.home = test.home;
    user.xdgConfigHome = test.xdgConfigHome;
    // Set in each row but part of no expected folder, so a mix-up of the data and configuration
    // folders would show.
    user.xdgDataHome = "/data";
    EXPECT_EQ(SettingsFolderFor("/opt/fq/bin/", test.portable, user), test.folder);
  }
}

// The program of an installed tree, and one whose folder is not writable:
// the settings go to $XDG_CONFIG_HOME/FlashQuill, which is made on the way,
// and nothing is written beside the program.
TEST(Settings, InstalledProgramKeepsItsSettingsInTheUserConfiguration) {
  fqtest::TempDir tree;
  fqtest::TempDir config;
  std::filesystem::create_directories(tree / "bin");
  // This folder marks the tree as an installed one. The bin folder itself is writable, so without
  // the mark the settings would go beside the program.
  std::filesystem::create_directories(
      platform::InstalledFilesFolder((tree / "bin").string() + "/"));
  fqtest::ScopedEnv xdg("XDG_CONFIG_HOME", config.path().c_str());
  const std::filesystem::path ini = config.path() / "FlashQuill" / "FlashQuill.ini";
  const std::string programs[] = {
      (tree / "bin").string() + "/flashquill",
      (tree / "missing").string() + "/flashquill",  // a folder nobody may write in
  };
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    // Removes what the previous program stored; otherwise the second one would find a language
    // already chosen and not be a first start.
    std::filesystem::remove_all(config.path() / "FlashQuill");
    Settings first;
    first.LocateSettings(program, "zh_CN.UTF-8");
    EXPECT_EQ(first.ProgramFolder(), program.substr(0, program.rfind('/') + 1));
    EXPECT_EQ(first.SettingsPath(), ini.string());
    EXPECT_EQ(first.LanguageIndex(), 1);
    EXPECT_EQ(Stored(ini, "LanguageID"), "1");
    first.values_.partNo = "KDR1016A";
    first.SaveSettings();

    Settings next;
    // The locale differs from the first start, so language 1 can only come from the stored file.
    next.LocateSettings(program, "en_US");
    next.LoadSettings();
    EXPECT_EQ(next.LanguageIndex(), 1);
    EXPECT_EQ(next.values_.partNo, "KDR1016A");
    EXPECT_TRUE(std::filesystem::is_empty(tree / "bin"));
  }
}

TEST(Settings, ValuesAreCutTo259Characters) {
  Folder f;
  const std::string longPath = "/" + std::string(300, 'a');
  // Chinese characters are three UTF-8 bytes but one character each.
  std::string han;
  // 270 characters are 810 bytes. A cut at 259 bytes would keep 86 characters and one stray byte
  // of the next, whereas a cut by characters keeps 777 bytes.
  for (int i = 0; i < 270; ++i) {
    han += "\xE8\x8A\xAF";  // 芯
  }
  WriteFile(f.ini,
            "[SETTING]\nLanguageID=0\nLoadFilePath=" + longPath + "\nSaveVqpPath=" + han + "\n");
  Settings settings;
  settings.LocateSettings(f.program, "");
  settings.LoadSettings();
  EXPECT_EQ(settings.values_.loadFilePath, longPath.substr(0, 259));
  EXPECT_EQ(settings.values_.saveVqpPath, han.substr(0, 259 * 3));
}

TEST(Settings, UserIspPathComesFromTheVersionedUserProfile) {
  fqtest::TempDir config;
  const char* previous = std::getenv("XDG_CONFIG_HOME");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved = previous ? previous : "";
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  // The variable is read during this call and the result is a plain path, so the environment can
  // be restored before anything is compared.
  const auto profile = Settings::UserProfilePath({1, 0, 2, 3});
  if (previous) {
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  EXPECT_EQ(profile, config.path() / "FlashQuill" / "v1.0.2.3" / "Settings.ini");

  Settings settings;
  settings.SetUserProfile(profile);
  // The profile need not exist when it is set. The same object finds the path once the file is
  // written, so the file is read on request and not in SetUserProfile.
  EXPECT_EQ(settings.UserIspPath(), "");
  std::filesystem::create_directories(profile.parent_path());
  WriteFile(profile, "[Settings]\nIspPath=/isp/boot.bin\n");
  EXPECT_EQ(settings.UserIspPath(), "/isp/boot.bin");
}

TEST(Settings, SaveFoldsOnlyLatinLettersWhenComparing) {
  // In the last two rows one byte differs by 0x20, as A and a do: 0x84 against 0xA4, and 0x40
  // against 0x60. Ignoring that bit would treat them as equal and lose the new path.
  const struct {
    const char* stored;
    const char* current;
    bool rewritten;
  } cases[] = {
      {"/A/b.HEX", "/a/B.hex", false},
      {"/\xC3\x84.bin", "/\xC3\xA4.bin", true},  // Ä ä: distinct files here
      {"/a@", "/a`", true},                      // differ by 0x20, yet not letters
  };
  for (const auto& c : cases) {
    Folder f;
    WriteFile(f.ini, std::string("[SETTING]\nLanguageID=0\nLoadFilePath=") + c.stored + "\n");
    Settings settings;
    settings.LocateSettings(f.program, "");
    settings.LoadSettings();
    settings.values_.loadFilePath = c.current;
    settings.SaveSettings();
    EXPECT_EQ(Stored(f.ini, "LoadFilePath"), c.rewritten ? c.current : c.stored) << c.current;
  }
}

}  // namespace
}  // namespace fq::shell
