// What every adapter backend shares for the calls that reach a target: one
// operation at a time per process, the progress messages of a programming
// run, and the flash image a job stands for.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "vantic.h"
#include "vq_process.h"

namespace vantic {

// Held while one operation owns the target. UpdateTarget and OffLineMode run
// on a worker thread while the UI thread may call the others; a call that
// finds the target busy answers VANTIC_E_NOT_RESPONDING at once instead of
// waiting, because the busy operation may itself be waiting for the UI
// thread to take a progress message.
class TargetLease {
 public:
  TargetLease();
  ~TargetLease();
  TargetLease(const TargetLease&) = delete;
  TargetLease& operator=(const TargetLease&) = delete;
  bool Owned() const { return owned_; }

 private:
  bool owned_;
};

// Sends the progress protocol to the job's window; a window of 0 gets
// nothing. Show, then per stage the status and rising positions; the bar is
// hidden again when the object goes, however the operation ends.
class Progress {
 public:
  explicit Progress(vq_handle window) : window_(window) {}
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Show();
  // VANTIC_STATUS_PROGRAMMING or VANTIC_STATUS_VERIFYING, starting at 0.
  void Stage(int status);
  // Sends the position only when it changes.
  void Position(int percent);
  // The position of `done` out of `total`, 0..100.
  void Fraction(std::uint64_t done, std::uint64_t total);

 private:
  void Send(std::uint32_t message, std::intptr_t value);
  vq_handle window_;
  bool shown_ = false;
  int last_ = -1;
};

// The flash image of a job: the code, then the job's fill byte to the end of
// the part's flash. VANTIC_E_PROGRAM_CODE for code larger than the flash.
std::optional<std::int32_t> JobImage(const PartRecord& part, const TargetContext& ctx,
                                     std::vector<std::uint8_t>& image);

// 16-bit byte sum, as the chip computes it.
std::uint16_t ByteSum(const std::uint8_t* data, std::size_t size);

}  // namespace vantic
