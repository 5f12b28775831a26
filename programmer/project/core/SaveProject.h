// The pieces of Save VQP and of the project load that deal with names and
// record fields: the default project name, the save dialog's starting path,
// and the texts the commands store in the target context.
#pragma once

#include "vantic.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace fq::project {

// AskProjectPath's result when the dialog was cancelled or failed.
inline constexpr int kProjectPathCancelled = 123;

// "%s_%d%02d%02d_%02d_%02d_%02d": the part's name (at most 31 bytes, cut at
// a character boundary) and the local date and time.
std::string DefaultProjectName(std::string_view partName, const std::tm& local);

// The save dialog's starting path. With a remembered path, its file name
// part is replaced by `defaultName` and the remembered value changes with
// it; a remembered path without a folder is used as it is. Without one, the
// program's folder followed by `defaultName`.
std::string InitialProjectPath(std::string& saveVqpPath, std::string_view programFolder,
                               std::string_view defaultName);

// Shows the save-file dialog (owned by `owner`) for a project. 0 and the
// chosen path; kProjectPathCancelled and an empty path when cancelled.
int AskProjectPath(const void* owner, std::string& saveVqpPath, std::string_view programFolder,
                   std::string_view partName, const std::tm& local, std::string& path);

// Whether `path` fits projectPath with its NUL (at most 259 bytes).
bool ProjectPathFits(std::string_view path);
// Stores `path` in projectPath; false (nothing written) when it does not fit.
bool StoreProjectPath(TargetContext& ctx, std::string_view path);

// Customer string: the 16 bytes cleared, then as much of `text` as fits
// whole characters (all of a text of up to 16 ASCII characters).
void StoreCustomerString(TargetContext& ctx, std::string_view text);

// The request-form texts, each field cleared first and cut at a character
// boundary to fit.
void StoreFormFields(TargetContext& ctx, std::string_view to, std::string_view from,
                     std::string_view partNo);

// The checksum text the flash page shows, read as a hexadecimal number; its
// low 16 bits.
std::uint16_t ParseShownChecksum(std::string_view text);

}  // namespace fq::project
