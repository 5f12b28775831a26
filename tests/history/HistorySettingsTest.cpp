/*
 * Checks where the history settings are looked up, how the ini file is read and its switch
 * rewritten, and what a recorder does with the settings it is given. The settings cases write real
 * files and read them back; the recorder cases look into the SQLite file through HistoryStore, so
 * they rest on what was stored as well as on the recorder's own answer. No running server is
 * needed: SendWaiting is called just on the recorder that has no url.
 */
#include "HistoryRecorder.h"
#include "HistorySettings.h"
#include "HistoryStore.h"

#include "Files.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fq::history {
namespace {

TEST(HistorySettingsTest, PathFollowsTheConfigFolder) {
  struct Case {
    const char* configHome;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/cfg", "/home/u", "/cfg/FlashQuill/history.ini"},
      {nullptr, "/home/u", "/home/u/.config/FlashQuill/history.ini"},
      // A relative XDG_CONFIG_HOME is to be ignored, as the XDG rules say.
      {"relative", "/home/u", "/home/u/.config/FlashQuill/history.ini"},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    // The loop changes the environment between calls, so the path has to be worked out afresh each
    // time. A path remembered from the first case, /cfg, would fail the second.
    fqtest::ScopedEnv config("XDG_CONFIG_HOME", c.configHome);
    fqtest::ScopedEnv home("HOME", c.home);
    EXPECT_EQ(HistorySettingsPath(), c.expected) << (c.configHome ? c.configHome : "(unset)");
  }
}

TEST(HistorySettingsTest, ReadsTheFileAndWritesTheSwitchKeepingTheRest) {
  fqtest::TempDir dir;
  const std::string path = (dir / "FlashQuill/history.ini").string();

  // A missing file is not an error: it reads as history switched on with no server, so recording
  // works without any setup.
  const HistorySettings missing = ReadHistorySettings(path);
  EXPECT_TRUE(missing.enabled);
  EXPECT_EQ(missing.url, "");

  // The folder does not exist yet: the switch's write makes it.
  ASSERT_TRUE(WriteHistoryEnabled(path, false));
  EXPECT_FALSE(ReadHistorySettings(path).enabled);

  // Section and key are in another case than the first write's reader might expect, and enabled
  // starts at 0, so the true read below can come only from the rewrite.
  fqtest::WriteFile(path,
                    "; shared by the line\n[History]\nURL = postgresql:///runs?host=/run/pg\n"
                    "enabled = 0\n");
  ASSERT_TRUE(WriteHistoryEnabled(path, true));
  const HistorySettings read = ReadHistorySettings(path);
  EXPECT_TRUE(read.enabled);
  EXPECT_EQ(read.url, "postgresql:///runs?host=/run/pg");
  EXPECT_NE(fqtest::ReadFile(path).find("; shared by the line"), std::string::npos);
}

TEST(HistoryRecorderTest, WritesOnlyWhenEnabled) {
  fqtest::TempDir dir;
  const std::string store = (dir / "history.sqlite").string();
  HistoryRun run;
  run.id = NewRunId();
  run.command = "check-id";

  // Switched off gives the same nullopt as a successful write, so the absent file is what shows
  // that nothing was recorded.
  EXPECT_EQ(HistoryRecorder(store, HistorySettings{false, ""}).Record(run), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(store));

  EXPECT_EQ(HistoryRecorder(store, HistorySettings{}).Record(run), std::nullopt);
  std::string error;
  const auto db = HistoryStore::Open(store, error);
  ASSERT_NE(db, nullptr) << error;
  const auto rows = db->Query({}, error);
  ASSERT_TRUE(rows.has_value()) << error;
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(rows->front().id, run.id);

  // A store that cannot be made is an error text, not a throw.
  fqtest::WriteFile(dir / "file", "x");
  EXPECT_TRUE(HistoryRecorder((dir / "file/history.sqlite").string(), HistorySettings{})
                  .Record(run)
                  .has_value());
}

// Only rows recorded while a server is set wait for it; without a server
// nothing is sent and nothing is reported.
TEST(HistoryRecorderTest, MarksRowsForTheServerOnlyWhenOneIsSet) {
  fqtest::TempDir dir;
  const std::string store = (dir / "history.sqlite").string();
  const HistoryRecorder local(store, HistorySettings{true, ""});
  const HistoryRecorder shared(store, HistorySettings{true, "host=/nonexistent dbname=x"});
  std::vector<std::string> ids;
  // Both recorders share one file and take turns, so ids[1] and ids[3] belong to the one with a
  // url. The mark is thus kept per row, not per file.
  for (const HistoryRecorder* recorder : {&local, &shared, &local, &shared}) {
    HistoryRun run;
    StampRun(run, "1.0");
    ids.push_back(run.id);
    ASSERT_EQ(recorder->Record(run), std::nullopt);
  }
  std::string error;
  const auto db = HistoryStore::Open(store, error);
  ASSERT_NE(db, nullptr) << error;
  const auto waiting = db->Waiting(10, error);
  ASSERT_TRUE(waiting.has_value()) << error;
  ASSERT_EQ(waiting->size(), 2u);
  EXPECT_EQ((*waiting)[0].id, ids[1]);
  EXPECT_EQ((*waiting)[1].id, ids[3]);

  // The file still holds two waiting rows, yet a recorder without a url reports 0 waiting and
  // leaves them queued for one that has a server.
  const SendOutcome none = local.SendWaiting();
  EXPECT_EQ(none.sent, 0u);
  EXPECT_EQ(none.waiting, 0u);
  EXPECT_EQ(none.error, std::nullopt);
  EXPECT_EQ(db->WaitingCount(error), 2u);
}

}  // namespace
}  // namespace fq::history
