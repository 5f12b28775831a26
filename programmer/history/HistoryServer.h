// The shared history server of a production line: a PostgreSQL database
// that every station sends its rows to, reached through libpq.
//
// Guarantees:
//  - the url is any libpq connection string (a postgresql:// URI or
//    key=value pairs) and is used as given; a connect timeout of
//    kServerConnectTimeoutSeconds applies unless the url sets its own, and
//    waits for a lock or a statement end after 60 s unless its options set
//    limits of their own;
//  - the table kServerTable is created when it is missing, so a fresh
//    database needs no set-up; an existing one needs only INSERT and SELECT
//    rights;
//  - a station's waiting rows are sent in the order they were recorded,
//    each batch in one transaction, and marked sent locally only after the
//    server committed them; a row the server already has is skipped by its
//    id, so a send cut short only ever resends, never duplicates;
//  - senders of one station take a per-station lock on the server, so two
//    processes sending at once keep the order and send each row once;
//  - no error text carries the url's password.
#pragma once

#include "HistoryRecorder.h"

#include <string>

namespace fq::history {

inline constexpr char kServerTable[] = "flashquill_runs";
inline constexpr int kServerConnectTimeoutSeconds = 5;

// `url` with the value of any password in it replaced by "***": the
// password of a URI's user part and a password= parameter, in URI and in
// key=value form.
std::string MaskPassword(const std::string& url);

// Sends the rows of the local file at `storePath` that wait for the server
// at `url`. Connects only when something waits.
SendOutcome SendToServer(const std::string& storePath, const std::string& url);

}  // namespace fq::history
