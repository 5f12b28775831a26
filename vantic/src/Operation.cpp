/*
 * Holds the process-wide busy flag behind the lease, sends progress messages to the job's window,
 * and builds the flash image and byte sum of a job.
 */
#include "Operation.h"

#include <atomic>
#include <cstring>

namespace vantic {

namespace {

std::atomic<bool> targetBusy{false};

}  // namespace

// The exchange tests and sets the flag in one step, so of two racing threads just one sees false
// and owns the target. The destructor clears the flag only for that owner.
TargetLease::TargetLease() : owned_(!targetBusy.exchange(true)) {}

TargetLease::~TargetLease() {
  if (owned_)
    targetBusy.store(false);
}

Progress::~Progress() {
  if (shown_)
    Send(VANTIC_MSG_PROGRESS_SHOW, VANTIC_SHOW_HIDE);
}

void Progress::Show() {
  shown_ = true;
  Send(VANTIC_MSG_PROGRESS_SHOW, VANTIC_SHOW_SHOW);
}

void Progress::Stage(int status) {
  Send(VANTIC_MSG_STATUS, status);
  // Forgetting the last position makes the 0 below go out even if 0 was the last one sent.
  last_ = -1;
  Position(0);
}

void Progress::Position(int percent) {
  if (percent == last_)
    return;
  last_ = percent;
  Send(VANTIC_MSG_PROGRESS_POS, percent);
}

void Progress::Fraction(std::uint64_t done, std::uint64_t total) {
  // An empty job counts as complete, which also avoids dividing by zero; 1 of 3 gives 33.
  Position(total == 0 || done >= total ? 100 : static_cast<int>(done * 100 / total));
}

void Progress::Send(std::uint32_t message, std::intptr_t value) {
  if (window_ != 0)
    vqSendMessage(window_, message, 0, value, nullptr);
}

std::optional<std::int32_t> JobImage(const PartRecord& part, const TargetContext& ctx,
                                     std::vector<std::uint8_t>& image) {
  // This check keeps the copy below inside the image, which is exactly flashSize bytes long.
  if (ctx.codeSize > part.flashSize)
    return VANTIC_E_PROGRAM_CODE;
  const auto* code = static_cast<const std::uint8_t*>(vqBlockAddress(ctx.codeImage));
  if (ctx.codeSize > 0 && code == nullptr)
    return VANTIC_E_INTERNAL;
  image.assign(part.flashSize, ctx.fillByte);
  if (ctx.codeSize > 0)
    std::memcpy(image.data(), code, ctx.codeSize);
  return std::nullopt;
}

std::uint16_t ByteSum(const std::uint8_t* data, std::size_t size) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < size; ++i)
    sum += data[i];
  return static_cast<std::uint16_t>(sum);
}

}  // namespace vantic
