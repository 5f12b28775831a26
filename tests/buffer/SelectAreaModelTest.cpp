/*
 * Checks the rules behind the insert-area choices without any widgets. A SelectAreaModel starts
 * from an InsertAreaRequest, its setters change the state, and the enabled queries must follow.
 * Accept then combines that state with an address into the final choice. Whether the buffer was
 * empty at the start decides what unchecking "clear" does.
 */
#include "SelectAreaModel.h"

#include <gtest/gtest.h>

namespace fq::buffer {
namespace {

InsertAreaRequest Request(bool bufferEmpty, bool fillUnused, std::uint8_t fill) {
  InsertAreaRequest request;
  request.defaultAddress = 0x6C00;
  request.bufferEmpty = bufferEmpty;
  request.fillUnused = fillUnused;
  request.fillByte = fill;
  return request;
}

// Clear starts on exactly when the buffer is not empty. The fill value needs both clear and
// fillUnused: in the third row fillUnused is on, but the value stays disabled because clear is
// off.
TEST(SelectAreaModelTest, OpensByBufferState) {
  const struct {
    bool empty, fillUnused;
    bool clear, fillValueEnabled;
  } cases[] = {
      {false, true, true, true},
      {false, false, true, false},
      {true, true, false, false},
      {true, false, false, false},
  };
  for (const auto& c : cases) {
    const SelectAreaModel model(Request(c.empty, c.fillUnused, 0xFF));
    EXPECT_FALSE(model.dataArea());
    EXPECT_FALSE(model.addressEnabled());
    EXPECT_EQ(model.clearBuffer(), c.clear);
    EXPECT_TRUE(model.fillUnusedEnabled());
    EXPECT_EQ(model.fillUnused(), c.fillUnused);
    EXPECT_EQ(model.fillValueEnabled(), c.fillValueEnabled);
    EXPECT_EQ(model.fillByte(), 0xFF);
  }
}

TEST(SelectAreaModelTest, UncheckingClearRestoresTheStartValuesOnANonEmptyBuffer) {
  SelectAreaModel model(Request(false, false, 0xFF));
  model.SetFillUnused(true);
  EXPECT_TRUE(model.fillValueEnabled());
  model.ChooseFillByte(0x00);
  model.SetClearBuffer(false);
  EXPECT_FALSE(model.fillUnused());
  EXPECT_EQ(model.fillByte(), 0xFF);
  EXPECT_FALSE(model.fillUnusedEnabled());
  EXPECT_FALSE(model.fillValueEnabled());
  const InsertAreaChoice choice = model.Accept(0);
  EXPECT_FALSE(choice.clearBuffer);
  EXPECT_FALSE(choice.fillUnused);
  EXPECT_EQ(choice.fillByte, 0xFF);

  // Checking clear again enables the fill value too, although unchecking it had put fillUnused
  // back to false. This differs from the opening state, where fillUnused false keeps the value
  // disabled.
  model.SetClearBuffer(true);
  EXPECT_TRUE(model.fillUnusedEnabled());
  EXPECT_TRUE(model.fillValueEnabled());
}

// With an empty buffer, unchecking clear resets and disables nothing: the chosen 0x00 survives,
// where a non-empty buffer would go back to 0xFF.
TEST(SelectAreaModelTest, EmptyBufferKeepsChoicesWhenClearIsUnchecked) {
  SelectAreaModel model(Request(true, false, 0xFF));
  model.SetClearBuffer(true);
  model.ChooseFillByte(0x00);
  model.SetClearBuffer(false);
  EXPECT_EQ(model.fillByte(), 0x00);
  EXPECT_TRUE(model.fillUnusedEnabled());
  EXPECT_TRUE(model.fillValueEnabled());
}

TEST(SelectAreaModelTest, AddressCountsOnlyForTheDataArea) {
  SelectAreaModel model(Request(false, false, 0xFF));
  // The same 0x7C00 is passed three times and the result follows the chosen area: 0, then 0x7C00,
  // then 0 again.
  EXPECT_EQ(model.Accept(0x7C00).address, 0u);
  model.ChooseDataArea();
  EXPECT_TRUE(model.addressEnabled());
  EXPECT_EQ(model.Accept(0x7C00).address, 0x7C00u);
  model.ChooseCodeArea();
  EXPECT_EQ(model.Accept(0x7C00).address, 0u);
}

}  // namespace
}  // namespace fq::buffer
