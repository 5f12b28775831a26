/*
 * Checks how CommandGate decides whether a control is usable from three inputs: whether a part is
 * selected, whether an operation is running, and the control's own state. Each test sets these on
 * a fresh gate and asks IsEnabled by control ID, with no window involved.
 */
#include "CommandGate.h"
#include "ControlIds.h"

#include <gtest/gtest.h>

namespace fq::shell {
namespace {

namespace id = fq::texts::id;

TEST(CommandGate, BusyHoldsBackEverythingThatChangesTheTargetContext) {
  CommandGate gate;
  gate.SetPartSelected(true);
  gate.SetBusy(true);
  for (int control : {id::kLoadFile, id::kInsertIsp, id::kSaveVqp, id::kTypeList, id::kSeriesList,
                      id::kPartList, id::kSaveChipChecksum, 1116, 1121, 1122, 1135}) {
    EXPECT_FALSE(gate.IsEnabled(control)) << control;
  }
  // The adapter commands refuse on their own; the rest stays usable.
  for (int control : {id::kUpdateTarget, id::kOffLineMode, id::kCheckId, id::kReadChecksum,
                      id::kSaveBuffer, id::kExit}) {
    EXPECT_TRUE(gate.IsEnabled(control)) << control;
  }
  gate.SetBusy(false);
  EXPECT_TRUE(gate.IsEnabled(id::kLoadFile));
}

TEST(CommandGate, OwnStateSurvivesAnOperation) {
  CommandGate gate;
  gate.SetPartSelected(true);
  // Turned off before the busy spell: a gate that enabled everything once the operation ends would
  // fail here, while kInsertIsp, left alone, must come back.
  gate.SetOwnState(id::kSaveVqp, false);
  gate.SetBusy(true);
  gate.SetBusy(false);
  EXPECT_FALSE(gate.IsEnabled(id::kSaveVqp));
  EXPECT_TRUE(gate.IsEnabled(id::kInsertIsp));
}

TEST(CommandGate, WithoutAPartOnlyPartIndependentControlsAreUsable) {
  CommandGate gate;
  // SetPartSelected is not called, so this is the state of a new gate.
  for (int control : {id::kLoadFile, id::kInsertIsp, id::kSaveVqp, id::kUpdateTarget,
                      id::kOffLineMode, id::kSaveBuffer, id::kCheckId, id::kReadChecksum}) {
    EXPECT_FALSE(gate.IsEnabled(control)) << control;
  }
  EXPECT_TRUE(gate.IsEnabled(id::kExit));
  EXPECT_TRUE(gate.IsEnabled(id::kPartList));
}

}  // namespace
}  // namespace fq::shell
