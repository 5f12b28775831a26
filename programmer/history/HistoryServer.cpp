#include "HistoryServer.h"

#include "CodePage.h"
#include "HistoryStore.h"
#include "HistoryText.h"

#include <libpq-fe.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <vector>

namespace fq::history {
namespace {

constexpr char kMask[] = "***";

// Rows per transaction: a long outage's backlog goes in steps that each
// stay done when a later one fails.
constexpr std::size_t kBatchRows = 200;

// The first key of every advisory lock the history takes; the second is 0
// for creating the table, else the station's hash.
constexpr std::int32_t kLockClass = 0x46514831;  // "FQH1"

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// Whether a parameter name is "password" as libpq reads it from a URI's
// query (percent-decoded); any letter case counts, so that a misspelt key
// does not put a password on show.
bool IsPasswordKey(const std::string& key) {
  std::string name;
  for (std::size_t at = 0; at < key.size(); ++at) {
    if (key[at] == '%' && at + 2 < key.size() &&
        std::isxdigit(static_cast<unsigned char>(key[at + 1])) &&
        std::isxdigit(static_cast<unsigned char>(key[at + 2]))) {
      name += static_cast<char>(std::stoi(key.substr(at + 1, 2), nullptr, 16));
      at += 2;
    } else {
      name += key[at];
    }
  }
  for (char& c : name)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "password";
}

std::string MaskUri(const std::string& url, std::size_t schemeEnd) {
  std::string out = url;
  // The user part ends at the first '@' before any '/', as libpq reads it.
  const std::size_t userEnd = out.find_first_of("@/", schemeEnd);
  if (userEnd != std::string::npos && out[userEnd] == '@') {
    const std::size_t colon = out.find(':', schemeEnd);
    if (colon != std::string::npos && colon + 1 < userEnd)
      out.replace(colon + 1, userEnd - colon - 1, kMask);
  }
  const std::size_t query = out.find('?');
  if (query == std::string::npos)
    return out;
  std::size_t at = query + 1;
  while (at <= out.size()) {
    std::size_t end = out.find('&', at);
    if (end == std::string::npos)
      end = out.size();
    const std::size_t equals = out.find('=', at);
    if (equals != std::string::npos && equals < end && equals + 1 < end &&
        IsPasswordKey(out.substr(at, equals - at))) {
      out.replace(equals + 1, end - equals - 1, kMask);
      end = equals + 1 + sizeof kMask - 1;
    }
    at = end + 1;
  }
  return out;
}

bool IsUri(const std::string& text) {
  return StartsWith(text, "postgresql://") || StartsWith(text, "postgres://");
}

// `text` as a single-quoted value that reads back as `text`.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'' || c == '\\')
      out += '\\';
    out += c;
  }
  return out + "'";
}

// key = value pairs, values bare or in single quotes with backslash escapes.
std::string MaskPairs(const std::string& text) {
  std::string out;
  std::size_t at = 0;
  const auto space = [&] {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
      out += text[at++];
  };
  while (true) {
    space();
    if (at >= text.size())
      return out;
    const std::size_t keyStart = at;
    while (at < text.size() && text[at] != '=' &&
           !std::isspace(static_cast<unsigned char>(text[at])))
      ++at;
    const std::string key = text.substr(keyStart, at - keyStart);
    out += key;
    space();
    if (at >= text.size() || text[at] != '=' || key.empty())
      break;
    out += text[at++];
    space();
    std::string value;  // as written, quotes and escapes included
    std::string plain;  // as libpq reads it
    if (at < text.size() && text[at] == '\'') {
      value += text[at++];
      bool closed = false;
      while (at < text.size()) {
        const char c = text[at++];
        value += c;
        if (c == '\\' && at < text.size()) {
          plain += text[at];
          value += text[at++];
        } else if (c == '\'') {
          closed = true;
          break;
        } else {
          plain += c;
        }
      }
      if (!closed)
        break;
    } else {
      while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) {
        value += text[at];
        plain += text[at++];
      }
    }
    const bool quoted = value.front() == '\'';
    if (IsPasswordKey(key) && !plain.empty())
      // A quoted value may run straight into the next key; the mask keeps
      // its quotes so it still ends where the password did.
      out += quoted ? std::string("'") + kMask + "'" : std::string(kMask);
    else if (key == "dbname" && (IsUri(plain) || plain.find('=') != std::string::npos))
      out += Quoted(MaskPassword(plain));
    else
      out += value;
  }
  // Not a connection string libpq would take: show nothing that might be
  // a password.
  std::string lower = text;
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("password") != std::string::npos || text.find('@') != std::string::npos
             ? std::string(kMask)
             : text;
}

// Without a text the server would refuse (invalid UTF-8, NUL), so one odd
// file name cannot hold back every later row.
std::string ServerText(const std::string& text) {
  std::string clean = platform::Utf16ToUtf8(platform::Utf8ToUtf16(text));
  std::erase(clean, '\0');
  return clean;
}

std::int32_t StationLockKey(const std::string& station) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : station) {
    hash ^= c;
    hash *= 16777619u;
  }
  // 0 is the table's lock.
  return static_cast<std::int32_t>(hash != 0 ? hash : 1);
}

struct ConnectionDeleter {
  void operator()(PGconn* connection) const { PQfinish(connection); }
};
struct ResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Connection = std::unique_ptr<PGconn, ConnectionDeleter>;
using Result = std::unique_ptr<PGresult, ResultDeleter>;

void IgnoreNotice(void*, const char*) {}

// One connection's work, with every error text made safe to show.
class ServerSession {
 public:
  explicit ServerSession(const std::string& url) : masked_(MaskPassword(url)) {
    // The password as libpq reads it, to keep it out of libpq's messages.
    char* parseError = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &parseError);
    // libpq's own complaint about a malformed string may quote the part
    // that holds the password, so it is never shown.
    valid_ = options != nullptr;
    if (options != nullptr) {
      for (PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
        if (std::string(option->keyword) == "password" && option->val != nullptr &&
            *option->val != '\0')
          password_ = option->val;
      }
      PQconninfoFree(options);
    }
    PQfreemem(parseError);
  }

  bool Connect(const std::string& url, std::string& error) {
    if (!valid_) {
      error = Failure("not a postgresql:// URI or key=value connection string");
      return false;
    }
    const std::string timeout = std::to_string(kServerConnectTimeoutSeconds);
    // Settings before "dbname" are defaults the url may override.
    const char* const keywords[] = {"connect_timeout", "tcp_user_timeout", "application_name",
                                    "dbname",          "client_encoding",  nullptr};
    const char* const values[] = {timeout.c_str(), "30000", "flashquill",
                                  url.c_str(),     "UTF8",  nullptr};
    connection_.reset(PQconnectdbParams(keywords, values, 1));
    if (connection_ == nullptr) {
      error = Failure("out of memory");
      return false;
    }
    if (PQstatus(connection_.get()) != CONNECTION_OK) {
      error = Failure(PQerrorMessage(connection_.get()));
      return false;
    }
    // CREATE TABLE IF NOT EXISTS and friends would print notices on stderr.
    PQsetNoticeProcessor(connection_.get(), IgnoreNotice, nullptr);
    return true;
  }

  // Runs `sql` with text parameters; false with `error` set when the server
  // did not take it.
  bool Run(const std::string& sql, const std::vector<std::string>& parameters, std::string& error,
           Result* rows = nullptr) {
    std::vector<const char*> values;
    for (const std::string& parameter : parameters)
      values.push_back(parameter.c_str());
    Result result(PQexecParams(connection_.get(), sql.c_str(), static_cast<int>(values.size()),
                               nullptr, values.data(), nullptr, nullptr, 0));
    const ExecStatusType status =
        result != nullptr ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      error = Failure(PQerrorMessage(connection_.get()));
      return false;
    }
    if (rows != nullptr)
      *rows = std::move(result);
    return true;
  }

  void Rollback() { Result ignored(PQexec(connection_.get(), "ROLLBACK")); }

  std::string Failure(std::string message) const {
    // libpq's messages run over several lines; a status bar shows one.
    std::string line;
    for (std::size_t at = 0; at < message.size(); ++at) {
      if (message[at] != '\n') {
        line += message[at];
        continue;
      }
      while (at + 1 < message.size() && std::isspace(static_cast<unsigned char>(message[at + 1])))
        ++at;
      line += ' ';
    }
    message = std::move(line);
    while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back())))
      message.pop_back();
    if (!password_.empty()) {
      for (std::size_t at = message.find(password_); at != std::string::npos;
           at = message.find(password_, at + sizeof kMask - 1))
        message.replace(at, password_.size(), kMask);
    }
    return std::string("history server ").append(masked_).append(": ").append(message);
  }

 private:
  std::string masked_;
  std::string password_;
  bool valid_ = false;
  Connection connection_;
};

const std::string kCreateTable = std::string("CREATE TABLE IF NOT EXISTS ") + kServerTable +
                                 " ("
                                 " id text PRIMARY KEY,"
                                 " arrival bigint GENERATED ALWAYS AS IDENTITY UNIQUE,"
                                 " time_utc bigint NOT NULL,"
                                 " utc_offset integer NOT NULL,"
                                 " station text NOT NULL,"
                                 " command text NOT NULL,"
                                 " part text NOT NULL,"
                                 " file_name text NOT NULL,"
                                 " buffer_checksum text NOT NULL,"
                                 " chip_checksum text NOT NULL,"
                                 " passed boolean NOT NULL,"
                                 " result_code bigint NOT NULL,"
                                 " result_text text NOT NULL,"
                                 " duration_ms bigint NOT NULL,"
                                 " backend text NOT NULL,"
                                 " program_version text NOT NULL)";

const std::string kInsertRow =
    std::string("INSERT INTO ") + kServerTable +
    " (id, time_utc, utc_offset, station, command, part, file_name, buffer_checksum,"
    " chip_checksum, passed, result_code, result_text, duration_ms, backend, program_version)"
    " VALUES ($1, $2::bigint, $3::integer, $4, $5, $6, $7, $8, $9, $10::boolean, $11::bigint,"
    " $12, $13::bigint, $14, $15) ON CONFLICT (id) DO NOTHING";

// A station process stuck behind another's lock, or a statement that never
// ends, would hold up a production run; these limits apply unless the
// url's options set limits of their own.
bool LimitWaits(ServerSession& session, std::string& error) {
  return session.Run(
      "SELECT set_config(name, '60s', false) FROM pg_settings"
      " WHERE name IN ('lock_timeout', 'statement_timeout') AND setting = '0'",
      {}, error);
}

// Creates the table unless it is there; only then does a station need the
// right to create it. Stations that find it missing at once take turns.
bool EnsureTable(ServerSession& session, std::string& error) {
  Result found;
  if (!session.Run(std::string("SELECT to_regclass('") + kServerTable + "') IS NULL", {}, error,
                   &found))
    return false;
  if (PQntuples(found.get()) == 1 && std::string(PQgetvalue(found.get(), 0, 0)) == "f")
    return true;
  if (!session.Run("BEGIN", {}, error))
    return false;
  if (!session.Run("SELECT pg_advisory_xact_lock($1::integer, 0)", {std::to_string(kLockClass)},
                   error) ||
      !session.Run(kCreateTable, {}, error) || !session.Run("COMMIT", {}, error)) {
    session.Rollback();
    return false;
  }
  return true;
}

std::vector<std::string> RowParameters(const HistoryRun& run) {
  return {ServerText(run.id),
          std::to_string(run.timeUtc),
          std::to_string(run.utcOffset),
          ServerText(run.station),
          ServerText(run.command),
          ServerText(run.part),
          ServerText(run.fileName),
          ServerText(run.bufferChecksum),
          ServerText(run.chipChecksum),
          run.passed ? "true" : "false",
          std::to_string(run.resultCode),
          ServerText(run.resultText),
          std::to_string(run.durationMs),
          ServerText(run.backend),
          ServerText(run.version)};
}

// Sends one batch; false with `error` when it stopped. `sent` counts the
// rows that the server committed and the local file no longer marks.
bool SendBatch(ServerSession& session, HistoryStore& store, std::size_t& sent, bool& more,
               std::string& error) {
  more = false;
  std::optional<std::vector<HistoryRun>> rows = store.Waiting(kBatchRows, error);
  if (!rows)
    return false;
  if (rows->empty())
    return true;
  if (!session.Run("BEGIN", {}, error))
    return false;
  std::vector<std::string> ids;
  for (const HistoryRun& run : *rows) {
    if (!session.Run(kInsertRow, RowParameters(run), error)) {
      session.Rollback();
      return false;
    }
    ids.push_back(run.id);
  }
  if (!session.Run("COMMIT", {}, error))
    return false;
  // The server has the rows now; a failure here only makes them go again,
  // and the server skips them by id.
  if (!store.MarkSent(ids, error))
    return false;
  sent += ids.size();
  more = rows->size() == kBatchRows;
  return true;
}

// Sends every waiting row under the station's lock. The lock is held from
// reading the rows until they are marked sent, so a second sender of this
// station never reads rows the first is sending; it is the session's, so a
// lost connection frees it.
bool SendAll(ServerSession& session, HistoryStore& store, std::size_t& sent, std::string& error) {
  const std::vector<std::string> lock = {std::to_string(kLockClass),
                                         std::to_string(StationLockKey(StationName()))};
  if (!session.Run("SELECT pg_advisory_lock($1::integer, $2::integer)", lock, error))
    return false;
  bool more = true;
  bool ok = true;
  while (ok && more)
    ok = SendBatch(session, store, sent, more, error);
  std::string unlockError;
  session.Run("SELECT pg_advisory_unlock($1::integer, $2::integer)", lock, unlockError);
  return ok;
}

}  // namespace

std::string MaskPassword(const std::string& url) {
  if (StartsWith(url, "postgresql://"))
    return MaskUri(url, std::string("postgresql://").size());
  if (StartsWith(url, "postgres://"))
    return MaskUri(url, std::string("postgres://").size());
  return MaskPairs(url);
}

SendOutcome SendToServer(const std::string& storePath, const std::string& url) {
  SendOutcome outcome;
  std::string error;
  std::unique_ptr<HistoryStore> store = HistoryStore::Open(storePath, error);
  if (store == nullptr) {
    outcome.error = error;
    return outcome;
  }
  const std::optional<std::size_t> before = store->WaitingCount(error);
  if (!before) {
    outcome.error = error;
    return outcome;
  }
  if (*before == 0)
    return outcome;

  ServerSession session(url);
  if (session.Connect(url, error) && LimitWaits(session, error) && EnsureTable(session, error))
    SendAll(session, *store, outcome.sent, error);
  if (!error.empty())
    outcome.error = error;
  std::string countError;
  outcome.waiting = store->WaitingCount(countError).value_or(*before - outcome.sent);
  return outcome;
}

}  // namespace fq::history
