#include "PrivateProfile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// The byte-order mark belongs to the start of the file only; the same bytes
// at the start of a later line are part of a name and must survive a write
// and a read.
TEST(PrivateProfileFuzzRegression, ByteOrderMarkBytesInsideTheFileBelongToTheName) {
  const std::string bom = "\xEF\xBB\xBF";
  fqtest::TempDir dir;
  const auto file = dir / "p.ini";
  ASSERT_TRUE(WriteProfileString(file, "S", bom + "k", "v"));
  EXPECT_EQ(GetProfileString(file, "S", bom + "k", "Fail", 256), "v");
  EXPECT_EQ(GetProfileString(file, "S", "k", "Fail", 256), "Fail");

  const PrivateProfile p =
      PrivateProfile::Parse(bom + "[S]\nk=1\n" + bom + "[T]\n" + bom + "j=2\n");
  EXPECT_EQ(p.GetString("S", "k", "Fail", 256), "1");
  EXPECT_FALSE(p.HasSection("T"));
  EXPECT_EQ(p.GetString("S", bom + "j", "Fail", 256), "2");
}

}  // namespace
}  // namespace platform
