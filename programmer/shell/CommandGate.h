// Which controls of the main window are usable. A control's own state comes
// from the enable rules of the window (part selection, library answers, the
// option panel); two conditions override it:
//  - while an adapter operation runs, every control that would change the
//    target context is unusable, so the record never changes under the
//    worker; the adapter commands stay usable and refuse on their own;
//  - without a selected part, every part-dependent command is unusable.
// Controls with no recorded state are usable.
#pragma once

#include <map>

namespace fq::shell {

class CommandGate {
 public:
  void SetOwnState(int controlId, bool enabled) { own_[controlId] = enabled; }
  bool OwnState(int controlId) const;
  void SetBusy(bool busy) { busy_ = busy; }
  void SetPartSelected(bool selected) { partSelected_ = selected; }
  bool Busy() const { return busy_; }

  bool IsEnabled(int controlId) const;

  static bool ChangesTargetContext(int controlId);
  static bool NeedsPart(int controlId);

 private:
  std::map<int, bool> own_;
  bool busy_ = false;
  bool partSelected_ = false;
};

}  // namespace fq::shell
