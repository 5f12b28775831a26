// The history server's url from the settings file or --history-url: masking
// its password must end on any text, and whatever libpq would take as the
// password must not survive it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <libpq-fe.h>

#include "HistoryServer.h"

namespace {

// The password libpq reads from `text`; empty when it reads none or the
// text is not a connection string.
std::string PasswordOf(const std::string& text) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(text.c_str(), &error);
  PQfreemem(error);
  std::string password;
  for (PQconninfoOption* option = options; option != nullptr && option->keyword != nullptr;
       ++option) {
    if (std::string(option->keyword) == "password" && option->val != nullptr)
      password = option->val;
  }
  PQconninfoFree(options);
  return password;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // libpq reads C strings; a NUL ends the url there.
  std::string text(reinterpret_cast<const char*>(data), size);
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  const std::string masked = fq::history::MaskPassword(text);
  if (PasswordOf(text).empty())
    return 0;
  const std::string left = PasswordOf(masked);
  if (!left.empty() && left != "***")
    std::abort();
  return 0;
}
