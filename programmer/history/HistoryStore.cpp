/*
 * Keeps the runs in one SQLite table. Opening makes the folder, the connection, WAL mode and the
 * current schema, in that order, and the later calls each prepare their own statement on that
 * connection. A row added as waiting keeps its flag until MarkSent() clears it by id, and
 * Waiting() hands such rows out by rising seq. Query() and Waiting() share one column list and one
 * row reader, so those two must change together.
 */
#include "HistoryStore.h"

#include "ProgramTree.h"

#include <sqlite3.h>
#include <sys/random.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace fq::history {
namespace {

// Step n brings a file of version n to version n + 1. Steps are only ever
// appended: a released step never changes, so every older file takes the
// same path forward.
const char* const kMigrations[] = {
    "CREATE TABLE runs ("
    " seq INTEGER PRIMARY KEY,"
    " id TEXT NOT NULL UNIQUE,"
    " time_utc INTEGER NOT NULL,"
    " utc_offset INTEGER NOT NULL,"
    " station TEXT NOT NULL,"
    " command TEXT NOT NULL,"
    " part TEXT NOT NULL,"
    " file_name TEXT NOT NULL,"
    " buffer_checksum TEXT NOT NULL,"
    " chip_checksum TEXT NOT NULL,"
    " passed INTEGER NOT NULL,"
    " result_code INTEGER NOT NULL,"
    " result_text TEXT NOT NULL,"
    " duration_ms INTEGER NOT NULL,"
    " backend TEXT NOT NULL,"
    " program_version TEXT NOT NULL);"
    "CREATE INDEX runs_time ON runs(time_utc);",
    // Rows that the shared server has not confirmed yet. Rows written
    // before this step never had a server to go to and stay local.
    "ALTER TABLE runs ADD COLUMN waiting INTEGER NOT NULL DEFAULT 0;"
    "CREATE INDEX runs_waiting ON runs(seq) WHERE waiting <> 0;",
};
// A step added without raising kSchemaVersion, or the reverse, stops the build. Migrate() uses the
// file's version as the index of its first step: version 0 runs steps 0 and 1, version 1 only step
// 1.
static_assert(std::size(kMigrations) == kSchemaVersion);

// A failed open can leave a null handle when memory ran out, hence the fixed text. Otherwise the
// message belongs to the latest call on `db`, so take it before a rollback or close replaces it.
std::string DbError(sqlite3* db, const std::string& what) {
  return what + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
}

// `sql` may hold several statements, as the migration steps do. They run in turn up to the first
// failure, and the ones before it stay in force unless the caller rolls back.
bool Exec(sqlite3* db, const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
    return true;
  error = message != nullptr ? message : sqlite3_errmsg(db);
  // SQLite allocated the message, so it must go back through sqlite3_free, which accepts null.
  sqlite3_free(message);
  return false;
}

// A prepared statement that finalizes itself.
class Statement {
 public:
  // A failed prepare leaves stmt_ null; callers test the object before they bind or step.
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  // Finalizing null does nothing. A statement must be gone before its connection closes, because
  // sqlite3_close refuses while one is still open.
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }
  void Text(int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so `value` need not outlive the call. An empty
    // string is bound as '' and not as NULL, which the NOT NULL columns rely on. Bind indexes
    // start at 1, column indexes at 0.
    sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  }
  void Int(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
  std::string ColumnText(int index) const {
    // The text is fetched before its byte count, since fetching may convert the value and change
    // its length. SQL NULL becomes an empty string.
    const unsigned char* text = sqlite3_column_text(stmt_, index);
    return text != nullptr
               ? std::string(reinterpret_cast<const char*>(text),
                             static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)))
               : std::string();
  }
  std::int64_t ColumnInt(int index) const { return sqlite3_column_int64(stmt_, index); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// A fresh database reports version 0, so a failed read needs a different value, -1.
int UserVersion(sqlite3* db) {
  Statement stmt(db, "PRAGMA user_version");
  if (!stmt || sqlite3_step(stmt.get()) != SQLITE_ROW)
    return -1;
  return static_cast<int>(stmt.ColumnInt(0));
}

// The columns ReadRuns() expects, in its order.
const std::string kRunColumns =
    "SELECT id, time_utc, utc_offset, station, command, part, file_name, buffer_checksum,"
    " chip_checksum, passed, result_code, result_text, duration_ms, backend, program_version"
    " FROM runs";

// Expects a statement that is fully bound and not yet stepped. No matching row gives an empty
// vector, which is a success and distinct from nullopt.
std::optional<std::vector<HistoryRun>> ReadRuns(sqlite3* db, Statement& stmt, std::string& error) {
  std::vector<HistoryRun> runs;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    HistoryRun run;
    run.id = stmt.ColumnText(0);
    run.timeUtc = stmt.ColumnInt(1);
    run.utcOffset = static_cast<int>(stmt.ColumnInt(2));
    run.station = stmt.ColumnText(3);
    run.command = stmt.ColumnText(4);
    run.part = stmt.ColumnText(5);
    run.fileName = stmt.ColumnText(6);
    run.bufferChecksum = stmt.ColumnText(7);
    run.chipChecksum = stmt.ColumnText(8);
    run.passed = stmt.ColumnInt(9) != 0;
    run.resultCode = stmt.ColumnInt(10);
    run.resultText = stmt.ColumnText(11);
    run.durationMs = stmt.ColumnInt(12);
    run.backend = stmt.ColumnText(13);
    run.version = stmt.ColumnText(14);
    runs.push_back(std::move(run));
  }
  // The loop also ends on an error, such as a busy database. The rows read so far are then
  // dropped, so a partial list cannot pass for the whole.
  if (step != SQLITE_DONE) {
    error = DbError(db, "history");
    return std::nullopt;
  }
  return runs;
}

// Runs the missing steps in one write transaction, so two processes that
// open a fresh file at once do not both create the table.
bool Migrate(sqlite3* db, std::string& error) {
  // IMMEDIATE takes the write lock before the version is read. A second process waits here, then
  // reads the new version and runs no step; with a plain BEGIN both could read 0 and both try to
  // create the table.
  if (!Exec(db, "BEGIN IMMEDIATE", error))
    return false;
  const int version = UserVersion(db);
  if (version < 0 || version > kSchemaVersion) {
    error = version < 0 ? DbError(db, "schema version")
                        : "the history file has schema version " + std::to_string(version) +
                              ", newer than this program's " + std::to_string(kSchemaVersion);
    std::string ignored;
    Exec(db, "ROLLBACK", ignored);
    return false;
  }
  for (int step = version; step < kSchemaVersion; ++step) {
    if (!Exec(db, kMigrations[step], error)) {
      std::string ignored;
      Exec(db, "ROLLBACK", ignored);
      return false;
    }
  }
  const std::string setVersion = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
  if (version != kSchemaVersion && !Exec(db, setVersion.c_str(), error)) {
    std::string ignored;
    Exec(db, "ROLLBACK", ignored);
    return false;
  }
  return Exec(db, "COMMIT", error);
}

}  // namespace

std::string DefaultHistoryPath() {
  const std::string state = platform::UserStateHome(platform::UserEnvironment::FromProcess());
  return state.empty() ? std::string() : state + "/FlashQuill/history.sqlite";
}

std::string NewRunId() {
  unsigned char bytes[16] = {};
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
    // asks again for the rest only.
    const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      // No kernel randomness at all: SQLite's own generator, which is
      // seeded from the clock and the process, still differs per run.
      sqlite3_randomness(static_cast<int>(sizeof bytes - filled), bytes + filled);
      break;
    }
    filled += static_cast<std::size_t>(got);
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string id;
  for (unsigned char byte : bytes) {
    // The high half comes first: byte 0x3F adds "3f", and 16 bytes give 32 digits.
    id += kDigits[byte >> 4];
    id += kDigits[byte & 0x0F];
  }
  return id;
}

// Takes the offset in force at `timeUtc`, not today's, so summer and winter runs can differ by an
// hour. A time that cannot be converted gives 0.
int LocalUtcOffset(std::int64_t timeUtc) {
  const std::time_t time = static_cast<std::time_t>(timeUtc);
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr)
    return 0;
  return static_cast<int>(local.tm_gmtoff);
}

std::unique_ptr<HistoryStore> HistoryStore::Open(const std::string& path, std::string& error) {
  if (path.empty()) {
    error = "no folder for the history file (neither XDG_STATE_HOME nor HOME is set)";
    return nullptr;
  }
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ec;
  // A bare file name has no parent folder, and creating an empty path would be an error.
  if (!folder.empty())
    std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = folder.string() + ": " + ec.message();
    return nullptr;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    error = DbError(db, path);
    // A failed open usually still yields a handle that must be closed, after its message was
    // taken.
    sqlite3_close(db);
    return nullptr;
  }
  // From here the store owns the connection, so the early returns below close it.
  std::unique_ptr<HistoryStore> store(new HistoryStore(db));
  // Set before the WAL switch and the migration, because both may meet another process's lock.
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // WAL lets readers and one writer work at once; the busy timeout makes
  // the other writers wait their turn instead of failing.
  std::string stepError;
  {
    Statement wal(db, "PRAGMA journal_mode = WAL");
    if (!wal || sqlite3_step(wal.get()) != SQLITE_ROW || wal.ColumnText(0) != "wal") {
      error = path + ": " + (wal ? sqlite3_errmsg(db) : "cannot use WAL mode");
      return nullptr;
    }
  }
  if (!Migrate(db, stepError)) {
    error = path + ": " + stepError;
    return nullptr;
  }
  return store;
}

HistoryStore::~HistoryStore() {
  sqlite3_close(db_);
}

// The bind numbers follow the column list in the INSERT, so a new column changes both. seq is left
// out and SQLite assigns it. A run whose id is already in the table breaks UNIQUE and comes back
// as an error.
bool HistoryStore::Add(const HistoryRun& run, std::string& error, bool waiting) {
  Statement stmt(db_,
                 "INSERT INTO runs (id, time_utc, utc_offset, station, command, part, file_name,"
                 " buffer_checksum, chip_checksum, passed, result_code, result_text, duration_ms,"
                 " backend, program_version, waiting) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  if (!stmt) {
    error = DbError(db_, "history");
    return false;
  }
  stmt.Text(1, run.id);
  stmt.Int(2, run.timeUtc);
  stmt.Int(3, run.utcOffset);
  stmt.Text(4, run.station);
  stmt.Text(5, run.command);
  stmt.Text(6, run.part);
  stmt.Text(7, run.fileName);
  stmt.Text(8, run.bufferChecksum);
  stmt.Text(9, run.chipChecksum);
  stmt.Int(10, run.passed ? 1 : 0);
  stmt.Int(11, run.resultCode);
  stmt.Text(12, run.resultText);
  stmt.Int(13, run.durationMs);
  stmt.Text(14, run.backend);
  stmt.Text(15, run.version);
  stmt.Int(16, waiting ? 1 : 0);
  if (sqlite3_step(stmt.get()) != SQLITE_DONE) {
    error = DbError(db_, "history");
    return false;
  }
  return true;
}

std::optional<std::vector<HistoryRun>> HistoryStore::Query(const HistoryFilter& filter,
                                                           std::string& error) const {
  // A parameter left unbound is NULL, which makes its condition true for every row. With since 100
  // and until 200, times 100 to 199 pass; equal times keep the order of adding.
  const std::string sql = kRunColumns +
                          " WHERE (?1 IS NULL OR time_utc >= ?1) AND (?2 IS NULL OR time_utc < ?2)"
                          " AND (?3 IS NULL OR passed = ?3) AND (?4 = '' OR part = ?4)"
                          " ORDER BY time_utc, seq";
  Statement stmt(db_, sql.c_str());
  if (!stmt) {
    error = DbError(db_, "history");
    return std::nullopt;
  }
  if (filter.since)
    stmt.Int(1, *filter.since);
  if (filter.until)
    stmt.Int(2, *filter.until);
  if (filter.passed)
    stmt.Int(3, *filter.passed ? 1 : 0);
  // Bound even when empty: left NULL, neither side of the part condition could be true and no row
  // would match.
  stmt.Text(4, filter.part);
  return ReadRuns(db_, stmt, error);
}

std::optional<std::vector<HistoryRun>> HistoryStore::Waiting(std::size_t limit,
                                                             std::string& error) const {
  // Ordered by seq and not by time, so a clock that was set back does not reorder the rows. The
  // condition repeats that of the partial index runs_waiting, which lets SQLite use it.
  const std::string sql = kRunColumns + " WHERE waiting <> 0 ORDER BY seq LIMIT ?1";
  Statement stmt(db_, sql.c_str());
  if (!stmt) {
    error = DbError(db_, "history");
    return std::nullopt;
  }
  stmt.Int(1, static_cast<std::int64_t>(limit));
  return ReadRuns(db_, stmt, error);
}

std::optional<std::size_t> HistoryStore::WaitingCount(std::string& error) const {
  Statement stmt(db_, "SELECT count(*) FROM runs WHERE waiting <> 0");
  if (!stmt || sqlite3_step(stmt.get()) != SQLITE_ROW) {
    error = DbError(db_, "history");
    return std::nullopt;
  }
  return static_cast<std::size_t>(stmt.ColumnInt(0));
}

// An id that matches no row is not an error, and marking a row twice changes nothing, so the call
// can be repeated after a failure.
bool HistoryStore::MarkSent(const std::vector<std::string>& ids, std::string& error) {
  if (!Exec(db_, "BEGIN IMMEDIATE", error))
    return false;
  bool ok = true;
  {
    Statement stmt(db_, "UPDATE runs SET waiting = 0 WHERE id = ?1");
    ok = static_cast<bool>(stmt);
    for (std::size_t i = 0; ok && i < ids.size(); ++i) {
      // A statement that has been stepped must be reset before it takes a new value; on the first
      // pass this does nothing.
      sqlite3_reset(stmt.get());
      stmt.Text(1, ids[i]);
      ok = sqlite3_step(stmt.get()) == SQLITE_DONE;
    }
    if (!ok)
      error = DbError(db_, "history");
  }
  // The error text was taken and the statement finalized in the block above, before the rollback
  // could replace the message.
  if (!ok) {
    std::string ignored;
    Exec(db_, "ROLLBACK", ignored);
    return false;
  }
  return Exec(db_, "COMMIT", error);
}

// Opens, migrates if needed and closes the file again for this one row. A returned value means
// failure; nullopt means the row was written.
std::optional<std::string> RecordRun(const std::string& path, const HistoryRun& run, bool waiting) {
  std::string error;
  std::unique_ptr<HistoryStore> store = HistoryStore::Open(path, error);
  if (store == nullptr || !store->Add(run, error, waiting))
    return error;
  return std::nullopt;
}

}  // namespace fq::history
