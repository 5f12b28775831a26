#include "HistoryServer.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace fq::history {
namespace {

// Every form libpq takes a password in, and what must stay as it is.
TEST(ServerUrlTest, PasswordsAreMasked) {
  struct Case {
    const char* url;
    const char* shown;
  };
  const Case cases[] = {
      {"postgresql://fq:s3cret@line-server/flashquill",
       "postgresql://fq:***@line-server/flashquill"},
      {"postgres://fq:p%40ss@host:5433/db?sslmode=verify-full",
       "postgres://fq:***@host:5433/db?sslmode=verify-full"},
      // A colon in the password belongs to it.
      {"postgresql://fq:a:b@host/db", "postgresql://fq:***@host/db"},
      {"postgresql://fq:pw@", "postgresql://fq:***@"},
      {"postgresql://fq@host/db?password=s3cret&sslmode=require",
       "postgresql://fq@host/db?password=***&sslmode=require"},
      {"postgresql:///db?host=/run/pg&password=s3cret",
       "postgresql:///db?host=/run/pg&password=***"},
      {"postgresql://fq:one@host/db?password=two", "postgresql://fq:***@host/db?password=***"},
      // libpq decodes a query's keys; a key in capitals is shown masked too.
      {"postgresql://h/db?pass%77ord=s3cret", "postgresql://h/db?pass%77ord=***"},
      {"postgresql://h/db?PASSWORD=s3cret", "postgresql://h/db?PASSWORD=***"},
      {"host=x Password=s3cret", "host=x Password=***"},
      // No password: hosts with ports and an empty password stay.
      {"postgresql://host1:5432,host2:5433/db", "postgresql://host1:5432,host2:5433/db"},
      {"postgresql://fq:@host/db", "postgresql://fq:@host/db"},
      {"postgresql://fq@host/db?passwordless=1", "postgresql://fq@host/db?passwordless=1"},
      {"host=db.line port=5432 password=s3cret dbname=fq",
       "host=db.line port=5432 password=*** dbname=fq"},
      {"password = 's3 cr\\'et' host=x", "password = '***' host=x"},
      // A quoted value needs no blank before the next key.
      {"host=x password='s3\\'et'dbname=db", "host=x password='***'dbname=db"},
      {"dbname='host=h password=\\'s3\\'' port=1", "dbname='host=h password=\\'***\\'' port=1"},
      {"  password=s3cret", "  password=***"},
      {"host=x password=", "host=x password="},
      {"host=x passfile=/home/fq/.pgpass", "host=x passfile=/home/fq/.pgpass"},
      {"dbname='postgresql://fq:s3cret@h/db' connect_timeout=2",
       "dbname='postgresql://fq:***@h/db' connect_timeout=2"},
      {"dbname='host=h password=s3cret'", "dbname='host=h password=***'"},
      // Not a string libpq would take: nothing that may be a password shows.
      {"host=x password='s3cret", "***"},
      {"fq:s3cret@host", "***"},
      {"host", "host"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MaskPassword(c.url), c.shown) << c.url;
}

// A url that cannot be used leaves the rows waiting and says why, without
// the password, whatever form it was given in.
TEST(ServerUrlTest, FailuresNeverShowThePassword) {
  fqtest::TempDir dir;
  const std::string store = (dir / "history.sqlite").string();
  HistoryRun run;
  StampRun(run, "1.0");
  ASSERT_EQ(HistoryRecorder(store, HistorySettings{true, "x"}).Record(run), std::nullopt);
  const std::string urls[] = {
      "host=/nonexistent port=5432 user=fq password=s3cret-pw dbname=x",
      "postgresql://fq:s3cret-pw@/x?host=/nonexistent",
      "postgresql:///x?host=/nonexistent&password=s3cret-pw",
      "fq:s3cret-pw@host",
      "host=/nonexistent password='s3cret-pw",
      "host=/nonexistent password=s3cret-pw no_such_option=1",
      "postgresql://fq:s3cret-pw@/x?no_such_option=1",
  };
  for (const std::string& url : urls) {
    const SendOutcome outcome = HistoryRecorder(store, HistorySettings{true, url}).SendWaiting();
    ASSERT_TRUE(outcome.error.has_value()) << url;
    EXPECT_EQ(outcome.error->find("s3cret"), std::string::npos) << *outcome.error;
    EXPECT_EQ(outcome.error->rfind("history server ", 0), 0u) << *outcome.error;
    EXPECT_EQ(outcome.sent, 0u);
    EXPECT_EQ(outcome.waiting, 1u);
  }
}

}  // namespace
}  // namespace fq::history
