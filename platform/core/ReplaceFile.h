// Replacing a file's whole contents in one step.
//
// Guarantees: the new contents go to a temporary file with a short name in
// the target's folder (".<8 random characters>.tmp", so a target name of any
// legal length works), which is flushed to disk and renamed over the target;
// the folder is flushed after the rename. A reader therefore sees either the
// old file or all of the new one. On any failure the temporary file is
// removed and the target is left as it was.
//
// The replaced file keeps its mode bits; a new file gets the mode any new
// file gets (0666 less the umask). A symbolic link is followed to its final
// target, which is replaced, so the link stays a link. Owner and group are
// those of the writing process.
//
// Results are 0 or an errno value; nothing is thrown, except what a writer
// itself throws (the temporary file is removed then too).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

namespace platform {

// The open temporary file, handed to the writer of ReplaceFile. Writes go
// straight to the file, so contents of any size stream through.
class FileSink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  // Writes all of `bytes`. Returns 0 or the errno of the failed write; after
  // a failure every later write fails with the same code.
  int Write(std::span<const std::uint8_t> bytes);
  int Write(std::string_view bytes);
  int Write(const void* data, std::size_t size);

  // 0, or the errno of the first failed write.
  int error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

// Writes the new contents into the sink. Returns 0, or nonzero (an errno
// value where there is one) to abandon the replacement.
using FileWriter = std::function<int(FileSink& sink)>;

// Replaces `path` by what `writer` writes. Returns 0, or the errno of the
// step that failed: a failed write of the sink wins over the writer's own
// result, since it is the more precise reason.
[[nodiscard]] int ReplaceFile(const std::filesystem::path& path, const FileWriter& writer);
// Replaces `path` by `bytes`.
[[nodiscard]] int ReplaceFile(const std::filesystem::path& path,
                              std::span<const std::uint8_t> bytes);
[[nodiscard]] int ReplaceFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace platform
