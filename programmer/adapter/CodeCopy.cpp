#include "CodeCopy.h"

#include "vq_process.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace fq::adapter {

CodeCopy::CodeCopy(TargetContext& ctx, std::span<const std::uint8_t> buffer) : ctx_(ctx) {
  ctx_.codeImage2 = 0;
  ctx_.codeImage = 0;
  // An empty copy still gets a block of its own, so the library is handed a
  // real zero-length copy rather than "no code".
  const std::size_t size = ctx_.codeSize;
  block_.reset(new (std::nothrow) std::uint8_t[std::max<std::size_t>(size, 1)]());
  if (!block_) {
    return;
  }
  size_ = size;
  const std::size_t copied = std::min(size, buffer.size());
  if (copied != 0) {
    std::memcpy(block_.get(), buffer.data(), copied);
  }
  handle_ = vqBlockHandle(block_.get());
  ctx_.codeImage = handle_;
}

CodeCopy::~CodeCopy() {
  if (handle_ != 0) {
    vqReleaseBlockHandle(handle_);
  }
  ctx_.codeImage = 0;
}

}  // namespace fq::adapter
