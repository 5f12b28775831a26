// The window against a shared history server of the test's own: its rows
// reach the server, wait while the server is down (and the status bar says
// so), and follow in order once it is back.
#include "ControlIds.h"
#include "HistoryServer.h"
#include "HistoryWindowFixture.h"
#include "PostgresServer.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <string>
#include <vector>

namespace fq::shell {
namespace {

namespace id = fq::texts::id;

// The ids the server holds, in the order they arrived.
std::vector<std::string> ServerIds(const std::string& url, std::string& error) {
  std::vector<std::string> ids;
  PGconn* connection = PQconnectdb(url.c_str());
  if (PQstatus(connection) != CONNECTION_OK) {
    error = PQerrorMessage(connection);
  } else {
    PGresult* result = PQexec(
        connection,
        (std::string("SELECT id FROM ") + history::kServerTable + " ORDER BY arrival").c_str());
    if (PQresultStatus(result) == PGRES_TUPLES_OK) {
      for (int row = 0; row < PQntuples(result); ++row)
        ids.emplace_back(PQgetvalue(result, row, 0));
    } else {
      error = PQerrorMessage(connection);
    }
    PQclear(result);
  }
  PQfinish(connection);
  return ids;
}

std::vector<std::string> LocalIds(const std::vector<history::HistoryRun>& rows) {
  std::vector<std::string> ids;
  for (const history::HistoryRun& row : rows)
    ids.push_back(row.id);
  return ids;
}

TEST_F(HistoryWindowFixture, RowsWaitForAStoppedServerAndFollowInOrder) {
  fqtest::PostgresServer server;
  ASSERT_TRUE(server.Ok()) << server.Error();
  const std::string url = server.Url("postgres");
  WriteHistorySettings("[history]\nurl = " + url + "\n");
  Open();
  Settle();
  LoadCode(512);

  Click(id::kCheckId);
  Settle();
  std::string error;
  EXPECT_EQ(ServerIds(url, error), LocalIds(Rows())) << error;
  EXPECT_EQ(window->HistoryStatusText(), "");

  ASSERT_TRUE(server.Stop()) << server.Error();
  Click(id::kCheckId);
  Settle();
  Click(id::kReadChecksum);
  Settle();
  EXPECT_EQ(window->HistoryStatusText(), "History: 2 unsent");
  EXPECT_TRUE(window->History().LastError().has_value());

  // The next run after the server is back takes the waiting rows with it.
  ASSERT_TRUE(server.Start()) << server.Error();
  Click(id::kUpdateTarget);
  Settle();
  const std::vector<std::string> local = LocalIds(Rows());
  ASSERT_EQ(local.size(), 4u);
  error.clear();
  EXPECT_EQ(ServerIds(url, error), local) << error;
  EXPECT_EQ(window->HistoryStatusText(), "");
}

}  // namespace
}  // namespace fq::shell
