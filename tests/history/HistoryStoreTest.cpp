/*
 * Checks the local SQLite history: what a row keeps, how listings are filtered and ordered, how
 * old and newer files are treated, and how rows queue for the server. Rows go in through
 * HistoryStore::Add, or through RecordRun, which takes a path and needs no open store, and come
 * back through Query and Waiting. Where the store's own word would prove too little, the cases
 * open the file with SQLite directly, to set or read its schema version or to lay down an old
 * schema. The last cases cover the default path and the run ids.
 */
#include "HistoryStore.h"

#include "Files.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>

namespace fq::history {
namespace {

// The text fields carry quotes, a comma, a line break (in failed runs) and Chinese characters, so
// a store that quotes or encodes badly shows up in the field comparison. The passed flag also
// picks the result code and text, which keeps the three consistent.
HistoryRun SampleRun(std::string id, std::int64_t time, bool passed, std::string part) {
  HistoryRun run;
  run.id = std::move(id);
  run.timeUtc = time;
  run.utcOffset = 3600;
  run.station = "bench-7";
  run.command = "program";
  run.part = std::move(part);
  run.fileName = "/tmp/motor \"v2\", final.hex";
  run.bufferChecksum = "1A2B";
  run.chipChecksum = "3C4D";
  run.passed = passed;
  run.resultCode = passed ? 0 : 0x2000000B;
  run.resultText = passed ? "Update Target OK" : "Wrong target\nline two";
  run.durationMs = 1234;
  run.backend = "FW : 电机 V1.2";
  run.version = "1.0";
  return run;
}

// Writers and the final check both build ids here, so they cannot drift apart. The longest one
// used, w3-149, fits the buffer easily.
std::string WriterRowId(int writer, int row) {
  char id[32];
  std::snprintf(id, sizeof id, "w%d-%d", writer, row);
  return id;
}

// An empty optional or an empty part text sets no condition, so a case names just the limits it is
// about.
HistoryFilter Filter(std::optional<std::int64_t> since, std::optional<std::int64_t> until,
                     std::optional<bool> passed, const char* part) {
  HistoryFilter filter;
  filter.since = since;
  filter.until = until;
  filter.passed = passed;
  filter.part = part;
  return filter;
}

// Keeps the order of the runs, so comparing the result checks the sorting as well as the
// selection.
std::vector<std::string> Ids(const std::vector<HistoryRun>& runs) {
  std::vector<std::string> ids;
  for (const HistoryRun& run : runs)
    ids.push_back(run.id);
  return ids;
}

// Asks the file itself over a separate read-only connection, which can neither create nor migrate
// it. The result is -1 when no row comes back.
int UserVersionOf(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr);
  const int version = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return version;
}

void SetUserVersion(const std::filesystem::path& path, int version) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const std::string sql = "PRAGMA user_version = " + std::to_string(version);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

TEST(HistoryStore, KeepsEveryFieldAndFilters) {
  fqtest::TempDir dir;
  const std::string path = (dir / "state/FlashQuill/history.sqlite").string();
  std::string error;
  {
    // The inner block closes this store before the file is opened again, so the later checks read
    // what reached the file.
    auto store = HistoryStore::Open(path, error);
    ASSERT_NE(store, nullptr) << error;
    ASSERT_TRUE(store->Add(SampleRun("a1", 1000, true, "VM0A16"), error)) << error;
    ASSERT_TRUE(store->Add(SampleRun("b2", 2000, false, "VM0A16"), error)) << error;
    ASSERT_TRUE(store->Add(SampleRun("c3", 3000, true, "VM0B32"), error)) << error;
    // Out of time order: the listing is by time, not by insertion.
    ASSERT_TRUE(store->Add(SampleRun("d0", 500, false, "VM0B32"), error)) << error;
    // An id is a run's identity: a second row with it is refused.
    EXPECT_FALSE(store->Add(SampleRun("a1", 4000, true, "VM0A16"), error));
    EXPECT_FALSE(error.empty());
  }
  // A second open of the same file sees the rows unchanged.
  auto store = HistoryStore::Open(path, error);
  ASSERT_NE(store, nullptr) << error;
  const auto all = store->Query({}, error);
  ASSERT_TRUE(all) << error;
  // By time the rows are 500, 1000, 2000, 3000, so d0 comes first although it was added last. The
  // refused second a1 must leave no trace at 4000.
  ASSERT_EQ(Ids(*all), (std::vector<std::string>{"d0", "a1", "b2", "c3"}));
  const HistoryRun expected = SampleRun("b2", 2000, false, "VM0A16");
  // Index 2 is b2, a failed run, so the comparison covers the nonzero result code and the text
  // with a line break.
  const HistoryRun& got = (*all)[2];
  EXPECT_EQ(got.timeUtc, expected.timeUtc);
  EXPECT_EQ(got.utcOffset, expected.utcOffset);
  EXPECT_EQ(got.station, expected.station);
  EXPECT_EQ(got.command, expected.command);
  EXPECT_EQ(got.part, expected.part);
  EXPECT_EQ(got.fileName, expected.fileName);
  EXPECT_EQ(got.bufferChecksum, expected.bufferChecksum);
  EXPECT_EQ(got.chipChecksum, expected.chipChecksum);
  EXPECT_EQ(got.passed, expected.passed);
  EXPECT_EQ(got.resultCode, expected.resultCode);
  EXPECT_EQ(got.resultText, expected.resultText);
  EXPECT_EQ(got.durationMs, expected.durationMs);
  EXPECT_EQ(got.backend, expected.backend);
  EXPECT_EQ(got.version, expected.version);

  struct Case {
    const char* name;
    HistoryFilter filter;
    std::vector<std::string> ids;
  };
  // The half-open range lets neighbouring periods meet without sharing or losing a row: since 1000
  // keeps a1 at 1000, while until 2000 drops b2 at 2000. With all limits together, a1 meets the
  // time and result limits but has the wrong part, d0 is too early at 500, and c3 at 3000 is just
  // under 3001.
  const Case cases[] = {
      {"since is inclusive", Filter(1000, {}, {}, ""), {"a1", "b2", "c3"}},
      {"until is exclusive", Filter({}, 2000, {}, ""), {"d0", "a1"}},
      {"passed", Filter({}, {}, true, ""), {"a1", "c3"}},
      {"failed", Filter({}, {}, false, ""), {"d0", "b2"}},
      {"part", Filter({}, {}, {}, "VM0B32"), {"d0", "c3"}},
      {"all together", Filter(600, 3001, true, "VM0B32"), {"c3"}},
      {"nothing matches", Filter(5000, {}, {}, ""), {}},
  };
  for (const Case& c : cases) {
    const auto runs = store->Query(c.filter, error);
    ASSERT_TRUE(runs) << c.name << ": " << error;
    EXPECT_EQ(Ids(*runs), c.ids) << c.name;
  }
}

// Writers in separate processes, each with its own connection, starting on
// a file that does not exist yet: each row arrives exactly once.
TEST(HistoryStore, ProcessesWriteAtOnce) {
  fqtest::TempDir dir;
  const std::string path = (dir / "history.sqlite").string();
  constexpr int kWriters = 4;
  constexpr int kRowsEach = 150;
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    // The parent opens no store until the children have ended, since an SQLite connection must not
    // be carried across a fork.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      for (int row = 0; row < kRowsEach; ++row) {
        // A fresh open per row, as each command-line run does.
        HistoryRun run = SampleRun(WriterRowId(writer, row), row, row % 2 == 0, "VM0A16");
        // RecordRun returns an error text or nothing, so a value here means the row was not
        // written.
        if (RecordRun(path, run))
          ++failures;
      }
      // The child ends here without going on into the parent's checks or running exit handlers
      // inherited from the test program. Its exit status is all the parent learns from it.
      _exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer lost rows";
  }
  std::string error;
  auto store = HistoryStore::Open(path, error);
  ASSERT_NE(store, nullptr) << error;
  const auto runs = store->Query({}, error);
  ASSERT_TRUE(runs) << error;
  std::map<std::string, int> seen;
  for (const HistoryRun& run : *runs)
    ++seen[run.id];
  // The total of 4 * 150 = 600 together with one sighting of each expected id rules out lost,
  // doubled and foreign rows. An id that is missing reads as 0 from the map.
  EXPECT_EQ(runs->size(), static_cast<std::size_t>(kWriters * kRowsEach));
  for (int writer = 0; writer < kWriters; ++writer) {
    for (int row = 0; row < kRowsEach; ++row) {
      const std::string id = WriterRowId(writer, row);
      EXPECT_EQ(seen[id], 1) << id;
    }
  }
}

TEST(HistoryStore, SchemaVersions) {
  fqtest::TempDir dir;
  std::string error;
  // An empty SQLite file (version 0) is brought up to date.
  const auto fresh = dir / "old.sqlite";
  SetUserVersion(fresh, 0);
  {
    auto store = HistoryStore::Open(fresh.string(), error);
    ASSERT_NE(store, nullptr) << error;
    EXPECT_TRUE(store->Add(SampleRun("x", 1, true, "P"), error)) << error;
  }
  // Opening must also write the new version; otherwise the next open would take the file for an
  // old one again.
  EXPECT_EQ(UserVersionOf(fresh), kSchemaVersion);

  // A file from a newer program is left alone.
  const auto newer = dir / "newer.sqlite";
  // Taken relative to kSchemaVersion, so the case stays valid when the schema moves on.
  SetUserVersion(newer, kSchemaVersion + 1);
  EXPECT_EQ(HistoryStore::Open(newer.string(), error), nullptr);
  EXPECT_NE(error.find("newer"), std::string::npos) << error;
  // The refusal must come before anything is written: stamping the file with this program's
  // version would hide from the newer program what schema it has.
  EXPECT_EQ(UserVersionOf(newer), kSchemaVersion + 1);
}

// A file of the first schema keeps its rows and gains the server mark; its
// rows never had a server and do not wait for one.
TEST(HistoryStore, FirstSchemaFilesAreMigrated) {
  fqtest::TempDir dir;
  const auto path = dir / "v1.sqlite";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The old schema is spelled out rather than made by HistoryStore, so it must stay as it is
    // when the current schema changes. The INSERT names no columns and therefore needs a value for
    // all sixteen, seq included.
    const char* const v1 =
        "CREATE TABLE runs (seq INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE,"
        " time_utc INTEGER NOT NULL, utc_offset INTEGER NOT NULL, station TEXT NOT NULL,"
        " command TEXT NOT NULL, part TEXT NOT NULL, file_name TEXT NOT NULL,"
        " buffer_checksum TEXT NOT NULL, chip_checksum TEXT NOT NULL, passed INTEGER NOT NULL,"
        " result_code INTEGER NOT NULL, result_text TEXT NOT NULL, duration_ms INTEGER NOT NULL,"
        " backend TEXT NOT NULL, program_version TEXT NOT NULL);"
        "CREATE INDEX runs_time ON runs(time_utc);"
        "INSERT INTO runs VALUES (1, 'old', 5, 0, 's', 'program', 'P', '', '', '', 1, 0, 'ok',"
        " 10, 'b', '1.0');"
        "PRAGMA user_version = 1;";
    EXPECT_EQ(sqlite3_exec(db, v1, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  std::string error;
  auto store = HistoryStore::Open(path.string(), error);
  ASSERT_NE(store, nullptr) << error;
  EXPECT_EQ(UserVersionOf(path), kSchemaVersion);
  // The last argument marks the row as waiting for the server, which sets it apart from the
  // migrated one.
  ASSERT_TRUE(store->Add(SampleRun("new", 6, true, "P"), error, true)) << error;
  const auto all = store->Query({}, error);
  ASSERT_TRUE(all) << error;
  EXPECT_EQ(Ids(*all), (std::vector<std::string>{"old", "new"}));
  const auto waiting = store->Waiting(10, error);
  ASSERT_TRUE(waiting) << error;
  EXPECT_EQ(Ids(*waiting), (std::vector<std::string>{"new"}));
}

// Waiting rows come in the order they were added, whatever their times, and
// leave the queue only when marked sent; a second mark changes nothing.
TEST(HistoryStore, WaitingRowsKeepTheirOrderUntilMarkedSent) {
  fqtest::TempDir dir;
  std::string error;
  auto store = HistoryStore::Open((dir / "h.sqlite").string(), error);
  ASSERT_NE(store, nullptr) << error;
  struct Row {
    const char* id;
    std::int64_t time;
    bool waiting;
  };
  // Adding order and time order differ on purpose: by time the waiting rows would be r4, r3, r1,
  // r5, but the queue has to give r1, r3, r4, r5.
  const Row rows[] = {{"r1", 300, true},
                      {"r2", 100, false},
                      {"r3", 200, true},
                      {"r4", 50, true},
                      {"r5", 400, true}};
  for (const Row& row : rows)
    ASSERT_TRUE(store->Add(SampleRun(row.id, row.time, true, "P"), error, row.waiting)) << error;
  EXPECT_EQ(store->WaitingCount(error), 4u);

  // The limit counts waiting rows, not rows looked at: r2 is passed over and r3 takes the second
  // place.
  const auto firstTwo = store->Waiting(2, error);
  ASSERT_TRUE(firstTwo) << error;
  EXPECT_EQ(Ids(*firstTwo), (std::vector<std::string>{"r1", "r3"}));
  EXPECT_EQ((*firstTwo)[1].timeUtc, 200);

  // Unknown and already marked ids are not errors, so a sender may repeat a mark. The two calls
  // take just r1 and r3 off the queue, leaving 4 - 2 = 2.
  ASSERT_TRUE(store->MarkSent({"r1", "r3", "no-such-row"}, error)) << error;
  ASSERT_TRUE(store->MarkSent({"r1"}, error)) << error;
  const auto rest = store->Waiting(10, error);
  ASSERT_TRUE(rest) << error;
  EXPECT_EQ(Ids(*rest), (std::vector<std::string>{"r4", "r5"}));
  EXPECT_EQ(store->WaitingCount(error), 2u);
  // The listing is not affected by the mark.
  const auto all = store->Query({}, error);
  ASSERT_TRUE(all) << error;
  EXPECT_EQ(all->size(), std::size(rows));
}

TEST(HistoryStore, UnwritablePlacesReportAnError) {
  fqtest::TempDir dir;
  // Regular files where folders belong: refused even to root.
  fqtest::WriteFile(dir / "blocked", std::string("x"));
  std::filesystem::create_directories(dir / "folder/history.sqlite");
  // In turn: a file where a parent folder is needed, a folder where the database file is needed,
  // and no path at all.
  const std::string places[] = {
      (dir / "blocked/FlashQuill/history.sqlite").string(),
      (dir / "folder/history.sqlite").string(),
      "",
  };
  for (const std::string& path : places) {
    // Declared afresh for each path, so a text left by the previous one cannot satisfy the check.
    std::string error;
    EXPECT_EQ(HistoryStore::Open(path, error), nullptr) << path;
    EXPECT_FALSE(error.empty()) << path;
    const std::optional<std::string> recorded = RecordRun(path, SampleRun("y", 1, true, "P"));
    ASSERT_TRUE(recorded.has_value()) << path;
    EXPECT_FALSE(recorded->empty()) << path;
  }
}

TEST(HistoryStore, DefaultPathFollowsTheStateFolder) {
  {
    fqtest::ScopedEnv state("XDG_STATE_HOME", "/srv/state");
    EXPECT_EQ(DefaultHistoryPath(), "/srv/state/FlashQuill/history.sqlite");
  }
  fqtest::ScopedEnv home("HOME", "/home/ada");
  // The cast gives the list a single element type, which a bare nullptr beside string literals
  // would not. Unset, empty and relative values all fall back to the folder under HOME.
  for (const char* state : {static_cast<const char*>(nullptr), "", "relative/state"}) {
    fqtest::ScopedEnv unset("XDG_STATE_HOME", state);
    EXPECT_EQ(DefaultHistoryPath(), "/home/ada/.local/state/FlashQuill/history.sqlite");
  }
}

// 32 hex digits of 4 bits make the 128 bits. A repeat among 100 such random ids is practically
// impossible, so one would point to a generator that restarts from the same state.
TEST(HistoryStore, RunIdsAreRandom128BitHex) {
  std::set<std::string> ids;
  for (int i = 0; i < 100; ++i) {
    const std::string id = NewRunId();
    ASSERT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 100u);
}

}  // namespace
}  // namespace fq::history
