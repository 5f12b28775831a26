// One recorded adapter run, as the history keeps it.
#pragma once

#include <cstdint>
#include <string>

namespace fq::history {

struct HistoryRun {
  std::string id;              // 32 lower-case hexadecimal digits, made on the station
  std::int64_t timeUtc = 0;    // seconds since 1970-01-01 00:00 UTC, when the run ended
  int utcOffset = 0;           // seconds east of UTC of the station's clock at that time
  std::string station;         // host name
  std::string command;         // "program", "check-id", "read-checksum" or "offline"
  std::string part;            // the part's display name; empty before one was selected
  std::string fileName;        // the code file's name, empty without one
  std::string bufferChecksum;  // four hexadecimal digits, empty without code
  std::string chipChecksum;    // four hexadecimal digits, empty when not known
  bool passed = false;
  // The adapter library's result when it answered, else the front end's own
  // failure code.
  std::int64_t resultCode = 0;
  std::string resultText;
  std::int64_t durationMs = 0;
  std::string backend;  // the adapter's information text
  std::string version;  // the program's version
};

}  // namespace fq::history
