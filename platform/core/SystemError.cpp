#include "SystemError.h"

#include <locale.h>
#include <string.h>

namespace platform {
namespace {

// The user's message locale, made once; (locale_t)0 when the environment
// names none that exists, and the C locale's texts are used then.
locale_t UserLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

std::string SystemErrorText(int code) {
  // Codes the system has no description for would come back as a made-up
  // "Unknown error N"; they have no text.
  if (strerrordesc_np(code) == nullptr)
    return {};
  std::string text;
  if (locale_t locale = UserLocale()) {
    text = strerror_l(code, locale);
  } else {
    char buffer[256];
    text = strerror_r(code, buffer, sizeof buffer);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

}  // namespace platform
