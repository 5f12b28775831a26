#pragma once

#include <cstdint>

#include "HexLayout.h"

namespace fq::hexedit {

// Pace of the scrolling while a drag is held above or below the text: the
// further the pointer is outside, the fewer timer events pass between two
// one-row steps (reload + 1 events a row, reload from 7 down to 1).
class HexAutoScroll {
 public:
  // Reload count for a pointer `distance` pixels outside the text.
  static uint16_t ReloadFor(int32_t distance) {
    int32_t s = (distance + 1) / 5;
    if (s > 5) {
      s = 6;
    }
    if (s < 0) {
      s = 0;
    }
    return static_cast<uint16_t>(7 - s);
  }

  bool running() const { return running_; }
  int32_t direction() const { return direction_; }
  uint16_t reload() const { return reload_; }
  const Point& point() const { return point_; }
  void Remember(Point p) { point_ = p; }

  // Sets pace and direction; true when the timer has to be started now.
  bool Arm(int32_t direction, uint16_t reload) {
    reload_ = reload;
    direction_ = direction;
    if (running_) {
      return false;
    }
    running_ = true;
    countdown_ = reload;
    return true;
  }
  // True when a running timer has to be killed.
  bool Stop() {
    const bool was = running_;
    running_ = false;
    return was;
  }
  // One timer event; true when the view moves one row now.
  bool Tick() {
    if (countdown_ != 0) {
      --countdown_;
      return false;
    }
    countdown_ = reload_;
    return true;
  }

 private:
  Point point_;
  int32_t direction_ = 0;
  uint16_t reload_ = 0;
  uint16_t countdown_ = 0;
  bool running_ = false;
};

}  // namespace fq::hexedit
