#pragma once

#include "HexEditCore.h"

#include <cstdint>
#include <vector>

namespace fq::hexedit {

// Records what the core asks of its window; metrics are set by the test.
// Default cell: 8 x 16 pixels.
class FakeHexHost : public HexEditHost {
 public:
  ViewMetrics metrics{8, 16, 600, 200};
  int repaints = 0;
  int syncPosts = 0;
  int changes = 0;
  int timerStarts = 0;
  int timerStops = 0;
  std::vector<uint32_t> verticalPositions;
  std::vector<uint32_t> horizontalPositions;

  ViewMetrics Measure() override { return metrics; }
  void Repaint() override { ++repaints; }
  void PostScrollSync() override { ++syncPosts; }
  void SetVerticalBarPosition(uint32_t row) override { verticalPositions.push_back(row); }
  void SetHorizontalBarPosition(uint32_t offset) override { horizontalPositions.push_back(offset); }
  void NotifyChanged() override { ++changes; }
  void StartAutoScrollTimer() override { ++timerStarts; }
  void StopAutoScrollTimer() override { ++timerStops; }
  void CaretChanged() override {}
};

}  // namespace fq::hexedit
