// The program's own copy of the code for one library call. The library sees
// the copy through TargetContext.codeImage, so the code buffer itself never
// crosses into the library and the copy's lifetime is exactly the call's.
#pragma once

#include "vantic.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace fq::adapter {

// Holds a zero-filled block of ctx.codeSize bytes with the start of `buffer`
// copied in (min(codeSize, buffer length) bytes), named by a block handle in
// ctx.codeImage; ctx.codeImage2 is set to 0. On destruction the handle is
// released, ctx.codeImage cleared and the block freed. The context must
// outlive the copy.
class CodeCopy {
 public:
  CodeCopy(TargetContext& ctx, std::span<const std::uint8_t> buffer);
  ~CodeCopy();
  CodeCopy(const CodeCopy&) = delete;
  CodeCopy& operator=(const CodeCopy&) = delete;

  // False when the block could not be allocated; ctx.codeImage is then 0.
  bool ok() const { return handle_ != 0; }
  std::uint32_t handle() const { return handle_; }
  std::span<const std::uint8_t> bytes() const { return {block_.get(), size_}; }

 private:
  TargetContext& ctx_;
  std::unique_ptr<std::uint8_t[]> block_;
  std::size_t size_ = 0;
  std::uint32_t handle_ = 0;
};

}  // namespace fq::adapter
