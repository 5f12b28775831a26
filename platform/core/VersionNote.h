// The version record of a program or shared library, embedded as an ELF note
// in its own file, where ReadVersionInfo() finds it without loading the file.
//
// Use the macro once, at namespace scope, in one .cpp file of the program or
// library:
//
//   VQ_VERSION_NOTE(1, 0, 0, 0, "1.0.0.0", "Vaveradad Technology");
//
// The texts are UTF-8 literals of at most 259 bytes (longer ones do not
// compile).
#pragma once

#include <cstdint>

namespace platform {

// The note section, its note name and type, and the magic of the record.
inline constexpr const char kVersionNoteSection[] = ".note.vq_version";
inline constexpr const char kVersionNoteName[] = "VQ";  // with its NUL: 3 bytes
inline constexpr std::uint32_t kVersionNoteType = 0x56510001;
inline constexpr std::uint32_t kVersionNoteMagic = 0x4E565156;  // "VQVN"
inline constexpr std::uint32_t kVersionTextSize = 260;

// The descriptor of the note.
struct VersionNoteData {
  std::uint32_t magic;
  std::uint32_t size;  // sizeof(VersionNoteData)
  std::uint16_t numbers[4];
  char productVersion[kVersionTextSize];  // NUL-terminated UTF-8
  char companyName[kVersionTextSize];     // NUL-terminated UTF-8
};

// A complete ELF note: header, name padded to 4 bytes, descriptor.
struct VersionNote {
  std::uint32_t nameSize;
  std::uint32_t descSize;
  std::uint32_t type;
  char name[4];
  VersionNoteData data;
};

static_assert(sizeof(VersionNoteData) % 4 == 0, "ELF note descriptors are 4-byte padded");

}  // namespace platform

#define VQ_VERSION_NOTE(major, minor, build, revision, productVersion, companyName) \
  [[gnu::used, gnu::section(".note.vq_version"),                                    \
    gnu::aligned(4)]] static const ::platform::VersionNote vqVersionNote_ = {       \
      3,                                                                            \
      sizeof(::platform::VersionNoteData),                                          \
      ::platform::kVersionNoteType,                                                 \
      {'V', 'Q', 0, 0},                                                             \
      {::platform::kVersionNoteMagic,                                               \
       sizeof(::platform::VersionNoteData),                                         \
       {(major), (minor), (build), (revision)},                                     \
       productVersion,                                                              \
       companyName}}
