// The ids of a history CSV export, in the order of its lines.
#pragma once

#include <string>
#include <vector>

namespace historytest {

// The first field of every line after the header.
inline std::vector<std::string> CsvIds(const std::string& csv) {
  std::vector<std::string> ids;
  std::size_t at = csv.find("\r\n");
  while (at != std::string::npos && at + 2 < csv.size()) {
    at += 2;
    ids.push_back(csv.substr(at, csv.find(',', at) - at));
    at = csv.find("\r\n", at);
  }
  return ids;
}

}  // namespace historytest
