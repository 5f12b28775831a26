/*
 * Holds the run history's texts as constant tables whose rows pair a number with an English and a
 * Chinese text. The number is a control id in HistoryTexts, a column in HistoryColumns and a
 * message constant in HistoryMessages; the one-row menu and title tables use 0.
 */
#include "HistoryTexts.h"

#include "ControlIds.h"

namespace fq::texts {

namespace {
// Has to stay the last row of each table, since its key marks where a walk over the rows ends.
constexpr TextTable kEnd{kEndOfTable, "", ""};
}  // namespace

const TextTable HistoryMenuItem[] = {
    {0, "History…", "历史记录…"},
    kEnd,
};

const TextTable HistoryTitle[] = {
    {0, "History", "历史记录"},
    kEnd,
};

// The export text splits at the bar into the caption "Export CSV…" and a tooltip; "Close" has no
// bar and so gets no tooltip.
const TextTable HistoryTexts[] = {
    {id::kHistoryResultLabel, "Result :", "结果 :"},
    {id::kHistoryPartLabel, "Part :", "型号 :"},
    {id::kHistoryFromLabel, "From :", "从 :"},
    {id::kHistoryToLabel, "To :", "到 :"},
    {id::kHistoryRecord,
     "Record runs in the history|Every Update Target, Check ID, Read Chip Checksum and Off-Line "
     "Mode of this computer, from the window or the command line",
     "在历史记录中记录运行|本机窗口或命令行的每次更新目标、ID检测、读取芯片校验和及脱机模式"},
    {id::kHistoryExport, "Export CSV…|Save the runs shown as a CSV file",
     "导出 CSV…|将显示的运行保存为 CSV 文件"},
    {id::kHistoryClose, "Close", "关闭"},
    kEnd,
};

// The keys follow the column order, so moving a column means renumbering its title.
const TextTable HistoryColumns[] = {
    {0, "Time", "时间"},
    {1, "Result", "结果"},
    {2, "Command", "命令"},
    {3, "Part", "型号"},
    {4, "File", "文件"},
    {5, "Buffer checksum", "缓冲区校验和"},
    {6, "Chip checksum", "芯片校验和"},
    {7, "Duration", "用时"},
    {8, "Station", "工位"},
    {9, "Result text", "结果信息"},
    kEnd,
};

// Numbered places let a text reorder its values: in kHistoryToBeforeFrom, %2 comes ahead of %1.
// Both languages have to use the same number for the same value.
const TextTable HistoryMessages[] = {
    {kHistoryAllResults, "All", "全部"},
    {kHistoryPassOnly, "PASS", "通过"},
    {kHistoryFailOnly, "FAIL", "失败"},
    {kHistoryAllParts, "All parts", "全部型号"},
    {kHistoryBadFrom, "\"%1\" is not a day.\nType the first day as YYYY-MM-DD, e.g. 2026-12-16.",
     "\"%1\" 不是日期。\n请按 YYYY-MM-DD 输入起始日期，例如 2026-12-16。"},
    {kHistoryBadTo, "\"%1\" is not a day.\nType the last day as YYYY-MM-DD, e.g. 2026-12-16.",
     "\"%1\" 不是日期。\n请按 YYYY-MM-DD 输入结束日期，例如 2026-12-16。"},
    {kHistoryToBeforeFrom, "The last day, %2, comes before the first day, %1.",
     "结束日期 %2 早于起始日期 %1。"},
    {kHistoryCount, "%1 of %2 runs", "%1 / %2 次运行"},
    {kHistoryOpenFailed, "The history %1 could not be read:\n%2", "无法读取历史记录 %1：\n%2"},
    {kHistoryExportFailed, "%1 could not be written:\n%2", "无法写入 %1：\n%2"},
    {kHistorySwitchFailed, "The setting could not be written to %1.", "无法将设置写入 %1。"},
    {kHistoryCsvFilter, "CSV Format(*.csv)", "CSV 格式(*.csv)"},
    {kHistoryDayHint, "YYYY-MM-DD", "YYYY-MM-DD"},
    kEnd,
};

}  // namespace fq::texts
