#include "CommandGate.h"

#include "ControlIds.h"

namespace fq::shell {

namespace {

bool IsOptionControl(int controlId) {
  return controlId >= id::kFirstOptionList &&
         controlId < id::kFirstOptionCheck + id::kOptionCheckCount;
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
    case id::kTypeList:
    case id::kSeriesList:
    case id::kPartList:
    case id::kLoadFile:
    case id::kInsertIsp:
    case id::kSaveVqp:
    case id::kSaveChipChecksum:
      return true;
    default:
      return IsOptionControl(controlId);
  }
}

bool CommandGate::NeedsPart(int controlId) {
  switch (controlId) {
    case id::kLoadFile:
    case id::kInsertIsp:
    case id::kSaveVqp:
    case id::kUpdateTarget:
    case id::kOffLineMode:
    case id::kSaveBuffer:
    case id::kCheckId:
    case id::kReadChecksum:
    case id::kSaveChipChecksum:
      return true;
    default:
      return IsOptionControl(controlId);
  }
}

}  // namespace fq::shell
