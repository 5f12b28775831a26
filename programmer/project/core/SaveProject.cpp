/*
 * Prepares the name and starting path for saving a project, asks for the target file, and copies
 * the path and entered texts into fixed-size record fields. AskProjectPath feeds the default name
 * through InitialProjectPath into the dialog and only returns the choice; putting it in the
 * context is a separate StoreProjectPath call.
 */
#include "SaveProject.h"

#include "CodePage.h"
#include "HexEntry.h"
#include "MessageService.h"
#include "RecordFields.h"

#include <cstdio>
#include <cstring>

namespace fq::project {

std::string DefaultProjectName(std::string_view partName, const std::tm& local) {
  const std::string part = platform::CutUtf8(partName, 31);
  char stamp[64];
  // tm_year counts from 1900 and tm_mon from 0, so 124, 2, 5 and 09:07:02 give
  // "_20240305_09_07_02".
  std::snprintf(stamp, sizeof stamp, "_%d%02d%02d_%02d_%02d_%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return part + stamp;
}

std::string InitialProjectPath(std::string& saveVqpPath, std::string_view programFolder,
                               std::string_view defaultName) {
  if (saveVqpPath.empty())
    return std::string(programFolder) + std::string(defaultName);
  // "/work/old.vqp" with the name "P_1" becomes "/work/P_1". The caller's string changes before
  // the dialog opens, so a cancelled dialog leaves the new name in it.
  const std::size_t slash = saveVqpPath.rfind('/');
  if (slash != std::string::npos)
    saveVqpPath = saveVqpPath.substr(0, slash + 1) + std::string(defaultName);
  return saveVqpPath;
}

int AskProjectPath(const void* owner, std::string& saveVqpPath, std::string_view programFolder,
                   std::string_view partName, const std::tm& local, std::string& path) {
  platform::FileDialogRequest request;
  request.owner = owner;
  request.initialPath =
      InitialProjectPath(saveVqpPath, programFolder, DefaultProjectName(partName, local));
  request.filters = {{"velquor Project Format(*.vqp)", "*.vqp"}, {"All Format(*.*)", "*.*"}};
  request.defaultSuffix = "vqp";
  request.confirmOverwrite = true;
  const platform::FileDialogResult result = platform::Messages().SaveFile(request);
  if (!result.accepted || result.path.empty()) {
    path.clear();
    return kProjectPathCancelled;
  }
  path = result.path;
  return 0;
}

bool ProjectPathFits(std::string_view path) {
  return path.size() < sizeof(TargetContext::projectPath);
}

bool StoreProjectPath(TargetContext& ctx, std::string_view path) {
  // A path is refused instead of cut, because a shortened path would name another file.
  if (!ProjectPathFits(path))
    return false;
  adapter::CopyToRecordField(ctx.projectPath, path);
  return true;
}

void StoreCustomerString(TargetContext& ctx, std::string_view text) {
  adapter::CopyToRecordBytes(ctx.customerString, text, 0);
}

void StoreFormFields(TargetContext& ctx, std::string_view to, std::string_view from,
                     std::string_view partNo) {
  adapter::CopyToRecordField(ctx.formTo, to);
  adapter::CopyToRecordField(ctx.formFrom, from);
  adapter::CopyToRecordField(ctx.formPartNo, partNo);
}

std::uint16_t ParseShownChecksum(std::string_view text) {
  // Higher digits are dropped: "12ABC" gives 0x2ABC.
  return static_cast<std::uint16_t>(widgets::ParseHexValue(text) & 0xFFFFu);
}

}  // namespace fq::project
