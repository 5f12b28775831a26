/*
 * Holds the command line's messages in English and Chinese and turns a key with its values into
 * finished text. CliText finds the row, takes the text of the current language and passes it to
 * FillFields, which puts the values in place of the "%s" marks. The marks are replaced by plain
 * string search and never reach a printf format.
 */
#include "CliTexts.h"

namespace fq::cli {

// Rows are looked up by key, so their order is free, but the kEndOfTable row has to stay last to
// close the table. Values are filled in by position: both languages of a row need the same number
// of marks in the same order, and callers must pass values in that order.
const texts::TextTable CliTexts[] = {
    {kTextUnknownArgument, "Unknown argument \"%s\"", "未知参数 \"%s\""},
    {kTextMissingValue, "%s needs a value", "%s 需要一个值"},
    {kTextBadValue, "Invalid value \"%s\" for %s", "值 \"%s\" 对 %s 无效"},
    {kTextRequired, "%s is required", "需要 %s"},
    {kTextConflict, "%s cannot be combined with %s", "%s 不能与 %s 同时使用"},
    {kTextUnknownCommand, "Unknown command \"%s\"", "未知命令 \"%s\""},
    {kTextNotForCommand, "%s is not an option of \"%s\"", "%s 不是 \"%s\" 的选项"},
    {kTextFilesNeedKeep, "Several image files need --keep, or each would clear the buffer",
     "多个映像文件需要 --keep，否则每个文件都会清除缓冲区"},
    {kTextFillNeedsFillUnused, "--fill chooses the byte of unused space and needs --fill-unused",
     "--fill 选择未用空间的填充值，需要 --fill-unused"},
    {kTextUnknownPart, "Unknown part \"%s\"; listed parts: %s",
     "未知的零件号 \"%s\"；可用的零件号：%s"},
    {kTextUnknownOption, "Part %s has no option \"%s\"; options: %s",
     "零件 %s 没有选项 \"%s\"；可用的选项：%s"},
    {kTextBadOptionValue, "Invalid value \"%s\" for option %s; valid choices: %s",
     "值 \"%s\" 对选项 %s 无效；有效的选择：%s"},
    {kTextNoIspMemory, "Part %s has no ISP memory", "零件 %s 没有 ISP 存储器"},
    {kTextNoDataArea, "Part %s keeps its data in the code area; --at is not available",
     "零件 %s 的数据位于代码区；不能使用 --at"},
    {kTextProjectAsFile, "\"%s\" is a project file; use --project",
     "\"%s\" 是项目文件；请使用 --project"},
    {kTextImageComposed, "Buffer composed", "缓冲区已生成"},
    {kTextWriteFailed, "Cannot write \"%s\": %s", "无法写入 \"%s\"：%s"},
    {kTextProjectSaved, "Project saved", "项目已保存"},
    {kTextProjectLoaded, "Project loaded", "项目已载入"},
    {kTextProjectNotLoaded, "Project not loaded", "项目未载入"},
    {kTextNoChipChecksum, "Part %s does not report a chip checksum",
     "零件 %s 不支持读取芯片校验和"},
    {kTextNoCustomerString, "Part %s takes no customer string", "零件 %s 不支持客户字符串"},
    {kTextSaveNotAllowed, "Projects cannot describe part %s", "项目文件不能描述零件 %s"},
    {kTextSerialAddress, "Serial address must be a multiple of 4 no higher than %s",
     "序列号地址必须是 4 的倍数且不大于 %s"},
    {kTextSerialString, "The serial string holds at most 12 bytes", "序列号字符串最多 12 个字节"},
    {kTextOffLineStored, "Off-line job stored in the Carrow", "脱机任务已存入 Carrow"},
    {kTextPartsListed, "%s parts listed", "列出 %s 个零件"},
    {kTextLibraryResult, "Library result 0x%s", "库返回值 0x%s"},
    {kTextInternalError, "Internal error: %s", "内部错误：%s"},
    {kTextNoPart, "No part is selected", "未选择零件"},
    {kTextChecksumRead, "Chip checksum read", "芯片校验和已读取"},
    {kTextIspNotInserted, "ISP code not inserted", "ISP 代码未插入"},
    {kTextBadAdapter,
     "Invalid value \"%s\" for --adapter; use simulated or gdb:ADDRESS with ADDRESS "
     "HOST:PORT, unix:PATH or a device path",
     "值 \"%s\" 对 --adapter 无效；请使用 simulated 或 gdb:地址，地址为 "
     "主机:端口、unix:路径或设备路径"},
    {kTextHistoryNotRecorded, "The run was not recorded in the history: %s",
     "本次运行未记录到历史中：%s"},
    {kTextHistoryListed, "Runs listed: %s", "已列出 %s 次运行"},
    {kTextHistoryWaiting, "Rows of the history waiting for the server: %s (%s)",
     "等待发送到服务器的历史记录：%s 条（%s）"},
    {texts::kEndOfTable, "", ""},
};

// With too few values the remaining marks stay in the text; with too many, the loop stops at the
// first value that finds no mark.
std::string FillFields(std::string text, const std::vector<std::string>& fields) {
  std::size_t from = 0;
  for (const std::string& field : fields) {
    const std::size_t at = text.find("%s", from);
    if (at == std::string::npos)
      break;
    text.replace(at, 2, field);
    // The search resumes behind the inserted value, so a "%s" inside it is left alone. For "Cannot
    // write \"%s\": %s" with the values "a%sb" and "denied", the first mark is at 14 and the
    // search goes on from 18, giving "Cannot write \"a%sb\": denied".
    from = at + field.size();
  }
  return text;
}

// An unknown key yields an empty string rather than a failure, so a new key without a row shows up
// as a blank message.
std::string CliText(std::int32_t key, const std::vector<std::string>& fields) {
  const texts::TextTable* row = texts::FindByKey(CliTexts, key);
  return row != nullptr ? FillFields(texts::TextFor(*row), fields) : std::string();
}

}  // namespace fq::cli
