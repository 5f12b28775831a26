// The station's history file: an SQLite database that several processes of
// one machine (the window and any number of command-line runs) write at once.
//
// Guarantees:
//  - the file is in WAL mode and every connection waits for a busy lock
//    (kBusyTimeoutMs) before it gives up, so concurrent writers each add
//    their rows, once;
//  - the schema carries its version in PRAGMA user_version and is migrated
//    forward, step by step, inside one write transaction when opened; a file
//    from a newer program is refused, never changed;
//  - a row can be marked as waiting for the shared server; it stays marked
//    until MarkSent(), which the sender calls only after the server has
//    committed it, so a crash in between resends a row and never loses one;
//  - every failure comes back as an error text; nothing throws or exits.
#pragma once

#include "HistoryRun.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace fq::history {

inline constexpr int kSchemaVersion = 2;
inline constexpr int kBusyTimeoutMs = 10000;

// $XDG_STATE_HOME/FlashQuill/history.sqlite, or ~/.local/state/FlashQuill/
// when XDG_STATE_HOME is unset or not absolute; empty when neither is known.
std::string DefaultHistoryPath();

// A new run id: 128 random bits from the kernel as 32 hexadecimal digits.
std::string NewRunId();

// The local clock's offset from UTC at `timeUtc`, in seconds east.
int LocalUtcOffset(std::int64_t timeUtc);

// Which rows a query gives; unset members do not filter.
struct HistoryFilter {
  std::optional<std::int64_t> since;  // timeUtc at or after
  std::optional<std::int64_t> until;  // timeUtc before
  std::optional<bool> passed;
  std::string part;  // exact display name; empty: any
};

class HistoryStore {
 public:
  // Opens or creates the file (and its folder) and brings its schema up to
  // date; nullptr with `error` set when that fails.
  static std::unique_ptr<HistoryStore> Open(const std::string& path, std::string& error);
  ~HistoryStore();
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  // Adds one row, marked as waiting for the server when `waiting`; false
  // with `error` set when it was not written.
  bool Add(const HistoryRun& run, std::string& error, bool waiting = false);
  // The rows the filter lets through, oldest first; nullopt with `error`.
  std::optional<std::vector<HistoryRun>> Query(const HistoryFilter& filter,
                                               std::string& error) const;

  // Up to `limit` of the rows that wait for the server, in the order they
  // were added; nullopt with `error`.
  std::optional<std::vector<HistoryRun>> Waiting(std::size_t limit, std::string& error) const;
  // How many rows wait for the server; nullopt with `error`.
  std::optional<std::size_t> WaitingCount(std::string& error) const;
  // Marks the rows with these ids as taken by the server, all or none.
  bool MarkSent(const std::vector<std::string>& ids, std::string& error);

 private:
  explicit HistoryStore(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

// Opens the file at `path` and adds `run` (marked as waiting for the server
// when `waiting`); the error text when it failed.
std::optional<std::string> RecordRun(const std::string& path, const HistoryRun& run,
                                     bool waiting = false);

}  // namespace fq::history
