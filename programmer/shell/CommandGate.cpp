/*
 * Decides whether a control can be used by laying two vetoes over a recorded state. IsEnabled asks
 * the classifiers below first and falls back to OwnState, so a veto hides the recorded value
 * without changing it. Once the run ends or a part is selected, that value shows again.
 */
#include "CommandGate.h"

#include "ControlIds.h"

namespace fq::shell {

namespace {

// One id span covers lists and checks, upper end excluded; it works only while the list ids lie
// below the check ids.
bool IsOptionControl(int controlId) {
  return controlId >= texts::id::kFirstOptionList &&
         controlId < texts::id::kFirstOptionCheck + texts::id::kOptionCheckCount;
}

}  // namespace

bool CommandGate::OwnState(int controlId) const {
  const auto found = own_.find(controlId);
  return found == own_.end() || found->second;
}

bool CommandGate::IsEnabled(int controlId) const {
  if (busy_ && ChangesTargetContext(controlId)) {
    return false;
  }
  if (!partSelected_ && NeedsPart(controlId)) {
    return false;
  }
  return OwnState(controlId);
}

bool CommandGate::ChangesTargetContext(int controlId) {
  switch (controlId) {
    case texts::id::kTypeList:
    case texts::id::kSeriesList:
    case texts::id::kPartList:
    case texts::id::kLoadFile:
    case texts::id::kInsertIsp:
    case texts::id::kSaveVqp:
    case texts::id::kSaveChipChecksum:
      return true;
    default:
      return IsOptionControl(controlId);
  }
}

bool CommandGate::NeedsPart(int controlId) {
  switch (controlId) {
    case texts::id::kLoadFile:
    case texts::id::kInsertIsp:
    case texts::id::kSaveVqp:
    case texts::id::kUpdateTarget:
    case texts::id::kOffLineMode:
    case texts::id::kSaveBuffer:
    case texts::id::kCheckId:
    case texts::id::kReadChecksum:
    case texts::id::kSaveChipChecksum:
      return true;
    default:
      return IsOptionControl(controlId);
  }
}

}  // namespace fq::shell
