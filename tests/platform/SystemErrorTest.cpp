/*
 * Checks that SystemErrorText gives the C library's message for a known errno value and an empty
 * string for an unknown one.
 */
#include "SystemError.h"

#include <gtest/gtest.h>

#include <cstring>

namespace platform {
namespace {

TEST(SystemError, TextsOfKnownCodes) {
  for (int code : {kErrorAccessDenied, kErrorNotEnoughMemory, kErrorFileNotFound, kErrorNameTooLong,
                   kErrorInvalidData}) {
    const std::string text = SystemErrorText(code);
    EXPECT_FALSE(text.empty()) << code;
    EXPECT_NE(text.back(), '\n');
  }
  EXPECT_EQ(kErrorFileNotFound, ENOENT);
  EXPECT_EQ(kErrorAccessDenied, EACCES);
}

TEST(SystemError, TextsOfTheCLocale) {
  // Without any locale in the environment the texts are the C library's own.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = getenv(name);
    // The texts follow the locale, so the literals below hold only if each variable is unset,
    // empty or names a plain C locale.
    if (value != nullptr && *value != 0 && std::strcmp(value, "C") != 0 &&
        std::strcmp(value, "C.UTF-8") != 0 && std::strcmp(value, "POSIX") != 0)
      GTEST_SKIP() << "the environment names the locale " << value;
  }
  EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
  EXPECT_EQ(SystemErrorText(EACCES), "Permission denied");
}

TEST(SystemError, UnknownCodesHaveNoText) {
  // Empty, and not the "Unknown error" text that the C library itself makes up.
  EXPECT_EQ(SystemErrorText(0x2000000B), "");
  EXPECT_EQ(SystemErrorText(-1), "");
  EXPECT_EQ(SystemErrorText(100000), "");
}

}  // namespace
}  // namespace platform
