// The shared history server: stations' local files sent to a PostgreSQL
// server that the suite starts itself (one for the whole suite, a fresh
// database per case), and flashquill-cli sending to it.
#include "HistoryRecorder.h"
#include "HistoryServer.h"
#include "HistoryStore.h"

#include "CliProcess.h"
#include "Files.h"
#include "PostgresServer.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fq::history {
namespace {

// One row as the server keeps it.
struct ServerRow {
  std::string id;
  std::string station;
  std::string fileName;
  std::string resultText;
  std::string passed;
  long long arrival = 0;
};

class HistoryServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new fqtest::PostgresServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(server_->Start()) << server_->Error();
    // A database of the case's own, so no case sees another's rows.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    database_ = "case_" + std::to_string(++cases_);
    ASSERT_EQ(Sql("postgres", "CREATE DATABASE " + database_), "") << info->name();
  }
  // A case that stopped the server gives it back running.
  void TearDown() override { server_->Start(); }

  std::string Url() const { return server_->Url(database_); }

  // Runs `sql` on `database`; the error text, empty when it worked.
  static std::string Sql(const std::string& database, const std::string& sql,
                         std::vector<std::vector<std::string>>* rows = nullptr) {
    PGconn* connection = PQconnectdb(server_->Url(database).c_str());
    std::string error;
    if (PQstatus(connection) != CONNECTION_OK) {
      error = PQerrorMessage(connection);
    } else {
      PGresult* result = PQexec(connection, sql.c_str());
      const ExecStatusType status = PQresultStatus(result);
      if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        error = PQerrorMessage(connection);
      for (int row = 0; rows != nullptr && row < PQntuples(result); ++row) {
        std::vector<std::string> fields;
        for (int field = 0; field < PQnfields(result); ++field)
          fields.emplace_back(PQgetvalue(result, row, field));
        rows->push_back(std::move(fields));
      }
      PQclear(result);
    }
    PQfinish(connection);
    return error;
  }

  // The server's rows in arrival order.
  std::vector<ServerRow> ServerRows() const {
    std::vector<std::vector<std::string>> rows;
    const std::string error =
        Sql(database_,
            std::string("SELECT id, station, file_name, result_text, passed, arrival FROM ") +
                kServerTable + " ORDER BY arrival",
            &rows);
    EXPECT_EQ(error, "");
    std::vector<ServerRow> out;
    for (const auto& row : rows)
      out.push_back({row[0], row[1], row[2], row[3], row[4], std::stoll(row[5])});
    return out;
  }

  static std::vector<std::string> Ids(const std::vector<ServerRow>& rows) {
    std::vector<std::string> ids;
    for (const ServerRow& row : rows)
      ids.push_back(row.id);
    return ids;
  }

  // Records one run of `station` through `recorder`; its id.
  static std::string RecordOne(const HistoryRecorder& recorder, const std::string& station,
                               const std::string& fileName = "app.bin") {
    HistoryRun run;
    StampRun(run, "1.0");
    run.station = station;
    run.command = "program";
    run.part = "KDR1016A";
    run.fileName = fileName;
    run.passed = true;
    run.resultText = "Update Target OK";
    EXPECT_EQ(recorder.Record(run), std::nullopt);
    return run.id;
  }

  static inline fqtest::PostgresServer* server_ = nullptr;
  static inline int cases_ = 0;
  std::string database_;
  fqtest::TempDir dir_;
};

// Two stations, each with its own local file, send in turns: every row
// arrives once, each station's rows in the order they were recorded, with
// their fields; a row recorded before a server was set stays local.
TEST_F(HistoryServerTest, RowsOfTwoStationsArriveOnceEach) {
  const HistoryRecorder alpha((dir_ / "alpha.sqlite").string(), HistorySettings{true, Url()});
  const HistoryRecorder beta((dir_ / "beta.sqlite").string(), HistorySettings{true, Url()});
  const HistoryRecorder alphaAlone((dir_ / "alpha.sqlite").string(), HistorySettings{true, ""});
  RecordOne(alphaAlone, "alpha");
  std::vector<std::string> alphaIds;
  std::vector<std::string> betaIds;
  // A file name that is not UTF-8 and a text the server must take as is.
  alphaIds.push_back(RecordOne(alpha, "alpha", "/lot\xff/motor \"v2\", 'final'.hex"));
  betaIds.push_back(RecordOne(beta, "beta"));
  alphaIds.push_back(RecordOne(alpha, "alpha"));

  const SendOutcome first = alpha.SendWaiting();
  EXPECT_EQ(first.error, std::nullopt);
  EXPECT_EQ(first.sent, 2u);
  EXPECT_EQ(first.waiting, 0u);
  betaIds.push_back(RecordOne(beta, "beta"));
  alphaIds.push_back(RecordOne(alpha, "alpha"));
  const SendOutcome second = beta.SendWaiting();
  EXPECT_EQ(second.error, std::nullopt);
  EXPECT_EQ(second.sent, 2u);
  const SendOutcome third = alpha.SendWaiting();
  EXPECT_EQ(third.sent, 1u);
  // Nothing waits: a further send neither connects nor adds anything.
  const SendOutcome idle = HistoryRecorder((dir_ / "alpha.sqlite").string(),
                                           HistorySettings{true, "host=/nonexistent dbname=x"})
                               .SendWaiting();
  EXPECT_EQ(idle.error, std::nullopt);
  EXPECT_EQ(idle.sent, 0u);

  const std::vector<ServerRow> rows = ServerRows();
  ASSERT_EQ(rows.size(), 5u);
  std::vector<std::string> alphaArrived;
  std::vector<std::string> betaArrived;
  for (const ServerRow& row : rows)
    (row.station == "alpha" ? alphaArrived : betaArrived).push_back(row.id);
  EXPECT_EQ(alphaArrived, alphaIds);
  EXPECT_EQ(betaArrived, betaIds);
  EXPECT_EQ(rows[0].fileName, "/lot\xEF\xBF\xBD/motor \"v2\", 'final'.hex");
  EXPECT_EQ(rows[0].resultText, "Update Target OK");
  EXPECT_EQ(rows[0].passed, "t");

  // Every field arrives; the listing of the local file stays whole.
  std::vector<std::vector<std::string>> full;
  ASSERT_EQ(Sql(database_,
                std::string("SELECT time_utc > 0, station, command, part, duration_ms,"
                            " program_version FROM ") +
                    kServerTable + " WHERE id = '" + alphaIds[1] + "'",
                &full),
            "");
  ASSERT_EQ(full.size(), 1u);
  EXPECT_EQ(full[0], (std::vector<std::string>{"t", "alpha", "program", "KDR1016A", "0", "1.0"}));
  std::string error;
  const auto local = HistoryStore::Open((dir_ / "alpha.sqlite").string(), error);
  ASSERT_NE(local, nullptr) << error;
  EXPECT_EQ(local->Query({}, error)->size(), 4u);
}

// The server committed a batch but the local mark was lost (a crash in
// between): the next send repeats those rows and the server keeps one of each.
TEST_F(HistoryServerTest, AResendAfterALostMarkDoesNotDuplicate) {
  const std::string path = (dir_ / "station.sqlite").string();
  const HistoryRecorder recorder(path, HistorySettings{true, Url()});
  std::vector<std::string> ids;
  for (int i = 0; i < 3; ++i)
    ids.push_back(RecordOne(recorder, "gamma"));
  ASSERT_EQ(recorder.SendWaiting().sent, 3u);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "UPDATE runs SET waiting = 1", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  ids.push_back(RecordOne(recorder, "gamma"));

  const SendOutcome again = recorder.SendWaiting();
  EXPECT_EQ(again.error, std::nullopt);
  EXPECT_EQ(again.waiting, 0u);
  EXPECT_EQ(Ids(ServerRows()), ids);
}

// The server goes away mid-run: rows wait locally, the error says why
// without the url's password, and after the restart they arrive in order.
TEST_F(HistoryServerTest, RowsWaitWhileTheServerIsDownAndFollowInOrder) {
  const std::string path = (dir_ / "station.sqlite").string();
  const std::string url = Url() + " password=Sekr1t-pw";
  const HistoryRecorder recorder(path, HistorySettings{true, url});
  std::vector<std::string> ids;
  ids.push_back(RecordOne(recorder, "delta"));
  ASSERT_EQ(recorder.SendWaiting().sent, 1u);

  ASSERT_TRUE(server_->Stop()) << server_->Error();
  for (std::size_t waiting = 1; waiting <= 3; ++waiting) {
    ids.push_back(RecordOne(recorder, "delta"));
    const auto start = std::chrono::steady_clock::now();
    const SendOutcome outcome = recorder.SendWaiting();
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(kServerConnectTimeoutSeconds));
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_NE(outcome.error->find("history server "), std::string::npos) << *outcome.error;
    EXPECT_NE(outcome.error->find("password=***"), std::string::npos) << *outcome.error;
    EXPECT_EQ(outcome.error->find("Sekr1t"), std::string::npos) << *outcome.error;
    EXPECT_EQ(outcome.sent, 0u);
    EXPECT_EQ(outcome.waiting, waiting);
  }

  ASSERT_TRUE(server_->Start()) << server_->Error();
  const SendOutcome after = recorder.SendWaiting();
  EXPECT_EQ(after.error, std::nullopt);
  EXPECT_EQ(after.sent, 3u);
  EXPECT_EQ(after.waiting, 0u);
  EXPECT_EQ(Ids(ServerRows()), ids);
}

// A server that keeps the table locked holds a send up only as long as the
// lock timeout (the url's own here, over the 60 s default); the rows wait.
TEST_F(HistoryServerTest, ALockedTableTimesOutAndRowsWait) {
  const std::string path = (dir_ / "station.sqlite").string();
  const HistoryRecorder recorder(path, HistorySettings{true, Url()});
  std::vector<std::string> ids = {RecordOne(recorder, "epsilon")};
  ASSERT_EQ(recorder.SendWaiting().sent, 1u);

  PGconn* holder = PQconnectdb(Url().c_str());
  ASSERT_EQ(PQstatus(holder), CONNECTION_OK) << PQerrorMessage(holder);
  PQclear(PQexec(holder, "BEGIN"));
  PGresult* locked =
      PQexec(holder, (std::string("LOCK TABLE ") + kServerTable + " IN EXCLUSIVE MODE").c_str());
  EXPECT_EQ(PQresultStatus(locked), PGRES_COMMAND_OK) << PQerrorMessage(holder);
  PQclear(locked);
  const HistoryRecorder impatient(path,
                                  HistorySettings{true, Url() + " options='-c lock_timeout=300'"});
  ids.push_back(RecordOne(impatient, "epsilon"));
  const auto start = std::chrono::steady_clock::now();
  const SendOutcome stuck = impatient.SendWaiting();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  ASSERT_TRUE(stuck.error.has_value());
  EXPECT_NE(stuck.error->find("lock timeout"), std::string::npos) << *stuck.error;
  EXPECT_EQ(stuck.waiting, 1u);
  PQclear(PQexec(holder, "ROLLBACK"));
  PQfinish(holder);

  const SendOutcome after = impatient.SendWaiting();
  EXPECT_EQ(after.error, std::nullopt);
  EXPECT_EQ(after.sent, 1u);
  EXPECT_EQ(Ids(ServerRows()), ids);
}

// Two processes of one station send a backlog larger than one batch at
// once: each row arrives once, in the order it was recorded, and no row is
// sent by both.
TEST_F(HistoryServerTest, TwoSendersOfOneStationKeepOrder) {
  const std::string path = (dir_ / "station.sqlite").string();
  constexpr std::size_t kRows = 450;
  std::vector<std::string> ids;
  {
    std::string error;
    auto store = HistoryStore::Open(path, error);
    ASSERT_NE(store, nullptr) << error;
    for (std::size_t i = 0; i < kRows; ++i) {
      HistoryRun run;
      StampRun(run, "1.0");
      run.command = "check-id";
      ASSERT_TRUE(store->Add(run, error, true)) << error;
      ids.push_back(run.id);
    }
  }
  const HistoryRecorder recorder(path, HistorySettings{true, Url()});
  std::vector<pid_t> children;
  for (int i = 0; i < 2; ++i) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const SendOutcome outcome = recorder.SendWaiting();
      fqtest::WriteFile(dir_ / ("sent" + std::to_string(i)), std::to_string(outcome.sent));
      _exit(!outcome.error && outcome.waiting == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  std::size_t sent = 0;
  for (std::size_t i = 0; i < children.size(); ++i) {
    int status = 0;
    ASSERT_EQ(waitpid(children[i], &status, 0), children[i]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    sent += std::stoul("0" + fqtest::ReadFile(dir_ / ("sent" + std::to_string(i))));
  }
  EXPECT_EQ(sent, kRows);
  EXPECT_EQ(Ids(ServerRows()), ids);
}

// flashquill-cli with --history-url: the row arrives; with the server down
// the report and exit code are those of a run without a history, and
// stderr says that rows wait; after the restart they follow.
TEST_F(HistoryServerTest, TheCommandLineSendsItsRows) {
  std::filesystem::create_directories(dir_ / "home/.config/FlashQuill");
  fqtest::WriteFile(dir_ / "vantic.ini", "[vantic]\n");
  fqtest::WriteFile(dir_ / "app.bin", std::string(1024, '\x5A'));
  const std::vector<std::string> environment = {
      "VANTIC_INI=" + (dir_ / "vantic.ini").string(),
      "VANTIC_STATE_DIR=" + (dir_ / "adapter").string(),
      "VANTIC_SPEED=0",
      "VANTIC_BACKEND=simulated",
      "VANTIC_TARGET=selected",
      "VANTIC_CATALOGUE=vantic_parts.txt",
      "HOME=" + (dir_ / "home").string(),
      "XDG_CONFIG_HOME=" + (dir_ / "home/.config").string(),
      "XDG_STATE_HOME=" + (dir_ / "home/.local/state").string()};
  const auto run = [&](std::vector<std::string> arguments, const std::string& fault) {
    std::vector<std::string> env = environment;
    env.push_back("VANTIC_FAULT=" + fault);
    return fqtest::RunCliProcess(arguments, env, dir_.path());
  };
  // The setting names a server that is not there; the option wins.
  fqtest::WriteFile(dir_ / "home/.config/FlashQuill/history.ini",
                    "[history]\nurl = host=/nonexistent dbname=x\n");
  const std::string program[] = {"program", "--part", "KDR1016A", (dir_ / "app.bin").string()};
  const std::vector<std::string> programArgs(std::begin(program), std::end(program));
  std::vector<std::string> withUrl = programArgs;
  withUrl.insert(withUrl.end(), {"--history-url", Url()});
  const fqtest::CliResult sent = run(withUrl, "none");
  EXPECT_EQ(sent.exitCode, 0) << sent.err;
  EXPECT_EQ(sent.err.find("history"), std::string::npos) << sent.err;
  ASSERT_EQ(ServerRows().size(), 1u);

  ASSERT_TRUE(server_->Stop()) << server_->Error();
  struct Case {
    const char* fault;
    int exitCode;
  };
  const Case cases[] = {{"none", 0}, {"verify_fail", 4}};
  std::size_t waiting = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    std::vector<std::string> quiet = programArgs;
    quiet.push_back("--no-history");
    const fqtest::CliResult reference = run(quiet, c.fault);
    const fqtest::CliResult down = run(withUrl, c.fault);
    ++waiting;
    EXPECT_EQ(down.exitCode, c.exitCode);
    EXPECT_EQ(down.exitCode, reference.exitCode);
    EXPECT_EQ(down.out, reference.out);
    EXPECT_NE(down.err.find("Rows of the history waiting for the server: " +
                            std::to_string(waiting) + " (history server "),
              std::string::npos)
        << down.err;
  }
  // The Chinese text says the same.
  std::vector<std::string> chinese = withUrl;
  chinese.insert(chinese.end(), {"--lang", "zh"});
  const fqtest::CliResult zh = run(chinese, "none");
  ++waiting;
  EXPECT_NE(zh.err.find("等待发送到服务器的历史记录：" + std::to_string(waiting) + " 条"),
            std::string::npos)
      << zh.err;

  ASSERT_TRUE(server_->Start()) << server_->Error();
  const fqtest::CliResult later = run(withUrl, "none");
  EXPECT_EQ(later.exitCode, 0);
  EXPECT_EQ(later.err.find("history"), std::string::npos) << later.err;
  const std::vector<ServerRow> rows = ServerRows();
  ASSERT_EQ(rows.size(), waiting + 2);
  const std::vector<std::string> ids = Ids(rows);
  const std::set<std::string> unique(ids.begin(), ids.end());
  EXPECT_EQ(unique.size(), rows.size());
  // The server's order is the station's: the listing of the local file.
  const fqtest::CliResult csv = run({"history", "--csv"}, "none");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::size_t at = csv.out.find(rows[i].id);
    ASSERT_NE(at, std::string::npos) << rows[i].id;
    if (i > 0) {
      EXPECT_LT(csv.out.find(rows[i - 1].id), at);
    }
  }
}

}  // namespace
}  // namespace fq::history
