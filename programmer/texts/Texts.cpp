// The texts are UTF-8. A "|" separates a caption from its tooltip.
#include "Texts.h"

#include "ControlIds.h"

namespace fq::texts {

namespace {
// Closes the row arrays below. FindByKey stops only at this key, so new rows go above it and a new
// array must end with it.
constexpr TextTable kEnd{kEndOfTable, "", ""};
}  // namespace

// SplitCaption cuts these at the first "|". kExit has no bar, so its tooltip is empty; the
// kRecentFilesArrow row starts with one, so its caption is empty and its tooltip is "Recent
// files". The letters after "&" are the same in both columns and do not repeat within this table,
// which a new caption should keep up. The file patterns in the kLoadFile tooltip are repeated in
// the kOpenNotAFormat message, so a change to the loadable formats touches both.
const TextTable MainWindowTexts[] = {
    {id::kLoadFile, "Load File(&L)|Load source file(*.bin, *.hex, *.vqp) into the code buffer",
     "打开文件(&L)|打开目标文件(*.bin, *.hex, *.vqp)到代码缓冲区"},
    {id::kInsertIsp, "Insert ISP-code(&I)|Insert ISP-code into the code buffer",
     "插入ISP代码(&I)|插入ISP代码到代码缓冲区"},
    {id::kSaveVqp,
     "Save VQP(&S)|Save the code buffer content and information as VQP format to disk",
     "保存项目*.VQP(&S)|保存代码缓冲区的数据和硬件信息到文件"},
    {id::kUpdateTarget, "Update Target(&U)|Program the code and hardware option to the target",
     "更新目标芯片(&U)|将代码缓冲区的数据和硬件信息写入目标芯片"},
    {id::kOffLineMode, "Off-Line Mode(&O)|Off-Line mode configuration",
     "脱机模式(&O)|脱机模式配置"},
    {id::kReadChecksum, "Read Chip Checksum(&R)|Read chip checksum from the target",
     "读取芯片校验和(&R)|从目标读取芯片校验和"},
    {id::kCheckId, "Check ID(&C)|Check target ID", "ID检测(&C)|检测目标芯片的ID"},
    {id::kSaveBuffer, "Save Buffer(&B)|Save the code buffer content to disk",
     "保存数据(&B)|保存代码缓冲区的数据到文件"},
    {id::kExit, "Exit(&X)", "退出(&X)"},
    {id::kPartLabel, "MCU Part No", "芯片型号"},
    {id::kTypeLabel, "MCU Type", "芯片类型"},
    {id::kSeriesLabel, "MCU Series", "芯片系列"},
    {id::kOptionFrame, "Hardware Option Setting", "硬件选项设置"},
    {id::kBufferFrame, "Code Buffer", "代码缓冲区"},
    {id::kRecentFilesArrow, "|Recent files", "|最近的文件"},
    kEnd,
};

// Both checksum labels already end in 0x, in either language, so the value placed after them needs
// bare hexadecimal digits.
const TextTable FlashPageTexts[] = {
    {id::kFilePathLabel, "File Path", "档案路径"},
    {id::kFileSizeLabel, "File Size", "文件大小"},
    {id::kBufferChecksumLabel, "Buffer Checksum 0x", "缓冲区校验和 0x"},
    {id::kChipChecksumLabel, "Chip Checksum 0x", "芯片校验和 0x"},
    {id::kModifiedTimeLabel, "Last Modified Time", "最后修改时间"},
    {id::kAutoReload, "Auto Reload", "自动重新加载"},
    {id::kEnableModify, "Enable Buffer Modify", "启用缓冲区修改"},
    {id::kSaveChipChecksum, "Save Chip Checksum", "保存芯片校验和"},
    kEnd,
};

// A title is one row with key 0 plus the end row, so KeyText(InsertIspTitle, 0) fetches it in the
// same way as a caption.
const TextTable InsertIspTitle[] = {
    {0, "Insert ISP Code", "插入ISP代码"},
    kEnd,
};

// The OK and Cancel rows are repeated in each dialog table that needs them, because a lookup
// searches one table only and does not fall back to another.
const TextTable InsertIspTexts[] = {
    {id::kDefaultCode, "Default ISP code(&M)", "默认的ISP代码(&M)"},
    {id::kUserCode, "User-defined ISP code(&U)", "用户自定义的ISP代码(&U)"},
    {id::kIspBrowse, "Browse(&B)", "浏览(&B)"},
    {id::kIspFillUnused, "Fill in unused bytes(&I)", "填充未使用的字节(&I)"},
    {id::kOk, "OK", "确定"},
    {id::kCancel, "Cancel", "取消"},
    kEnd,
};

// A single row and not an array: no end row follows it. Pass it to TextFor; a FindByKey search on
// its address for any key but 0 would run past the object.
const TextTable InsertIspNoFileMessage = {0, "Please load the ISP code file !",
                                          "请加载ISP代码文件 ！"};

const TextTable SelectAreaTitle[] = {
    {0, "Select Insert Area", "选择插入区域"},
    kEnd,
};

// There is no kAreaFillUnused row here, so KeyText gives an empty string for that id with this
// variant.
const TextTable SelectAreaTextsA[] = {
    {id::kCodeArea, "AP (Code)", "AP (代码)"},
    {id::kDataArea, "AP (Data)", "AP (数据)"},
    {id::kAddressLabel, "Address : 0x", "地址 : 0x"},
    {id::kClearBuffer, "Clear Buffer", "清除缓冲区"},
    {id::kOk, "OK", "确定"},
    {id::kCancel, "Cancel", "取消"},
    kEnd,
};

// The wording of kClearBuffer differs from variant A as well, so the two tables cannot be merged
// by adding the extra row alone.
const TextTable SelectAreaTextsB[] = {
    {id::kCodeArea, "AP (Code)", "AP (代码)"},
    {id::kDataArea, "IAP (Data)", "IAP (数据)"},
    {id::kAddressLabel, "Address : 0x", "地址 : 0x"},
    {id::kClearBuffer, "Clear code buffer", "清除代码缓冲区"},
    {id::kAreaFillUnused, "Fill unused bytes(&I)", "填充未使用的字节(&I)"},
    {id::kOk, "OK", "确定"},
    {id::kCancel, "Cancel", "取消"},
    kEnd,
};

const TextTable CustomerStringTitle[] = {
    {0, "Input Customer String", "输入客户字符串"},
    kEnd,
};

const TextTable CustomerStringTexts[] = {
    {id::kCustomerLabel, "Customer String", "客户字符串"},
    {id::kOk, "OK", "确定"},
    {id::kCancel, "Cancel", "取消"},
    kEnd,
};

// The row exists although it is blank. KeyText returns an empty string for it, the same result as
// for a key that is not found, so a caller cannot tell the two apart.
const TextTable RequestQuestionTitle[] = {
    {0, "", ""},
    kEnd,
};

// The question quotes the caption of the kCancel row in each language, so renaming that button
// means editing this text too. The line breaks are part of the text.
const TextTable RequestQuestionTexts[] = {
    {id::kFormQuestion,
     "Need to generate a \"VQP Requrest Form\"?\nIf you don't need it, please press "
     "\"Cancel\".\nIf you need it, please fill in the following information.",
     "需要生成\"VQP Request Form\"吗?\n若不需要,请点击\"取消\"\n若需要,请填写下方的信息"},
    {id::kFormToLabel, "To :", "收件人 :"},
    {id::kFormFromLabel, "From :", "寄件人 :"},
    {id::kFormPartNoLabel, "Part No :", "下单料号 :"},
    {id::kOk, "OK", "确定"},
    {id::kCancel, "Cancel", "取消"},
    kEnd,
};

const TextTable RequestFormTitle[] = {
    {0, "VQP Request Form", "客户需求单"},
    kEnd,
};

const TextTable RequestFormTexts[] = {
    {id::kPrint, "Print(&P)", "打印(&P)"},
    {id::kSaveBmp, "Save BMP(&S)", "保存位图(&S)"},
    {id::kLoadVqp, "Load VQP(&L)", "加载VQP(&L)"},
    kEnd,
};

const TextTable OffLineTitle[] = {
    {0, "Off-Line Mode", "脱机模式"},
    kEnd,
};

const TextTable OffLineTexts[] = {
    {id::kMaxCounterLabel, "Max Counter", "最大次数"},
    {id::kSerialEnabled, "Enable Serial Number", "启用序列号"},
    {id::kAutoIncrement, "Auto Increment Number", "数字部分自动递增"},
    {id::kSerialStringLabel, "String", "字符串"},
    {id::kSerialNumberLabel, "Number", "数字部分"},
    {id::kStartAddressLabel, "Start Address", "起始地址"},
    {id::kEndAddressLabel, "End Address", "结束地址"},
    {id::kOk, "OK", "确定"},
    {id::kCancel, "Cancel", "取消"},
    kEnd,
};

// Key 0 is an ordinary menu row here, not a window title as in the title tables.
const TextTable SystemMenuTexts[] = {
    {kSystemMenuLanguage, "Language(&L)", "语言(&L)"},
    {kSystemMenuAbout, "About", "关于"},
    kEnd,
};

// Both columns must carry the same %1 and %2 marks, since the caller fills them without knowing
// which language was picked. With 3 dropped files and a.hex opened, kOpenFirstOfMany reads "3
// files were dropped; only a.hex was opened."
const TextTable OpenFileTexts[] = {
    {kOpenRecentMenu, "Recent files(&F)", "最近的文件(&F)"},
    {kOpenRecentEmpty, "(none)", "(无)"},
    {kOpenRecentMissing, "The file %1 no longer exists; it is taken off the recent files.",
     "文件 %1 已不存在，已从最近的文件中删除。"},
    {kOpenFirstOfMany, "%1 files were dropped; only %2 was opened.",
     "拖入了 %1 个文件，只打开了 %2。"},
    {kOpenNotAFormat, "%1 was not opened: only *.bin, *.hex and *.vqp files can be loaded.",
     "%1 未打开：只能加载 *.bin、*.hex 和 *.vqp 文件。"},
    {kOpenNotNow, "The file was not opened: Load File is not available now.",
     "文件未打开：现在不能打开文件。"},
    kEnd,
};

// These keys overlap with those of StatusMessages: key 1 is "PASS" here and "PASS !" there, so a
// key means something only together with its table. Filled with 2.5, kRunSeconds reads "2.5 s" in
// English.
const TextTable RunResultTexts[] = {
    {kRunPass, "PASS", "通过"},
    {kRunFail, "FAIL", "失败"},
    {kRunChip, "chip %1", "芯片 %1"},
    {kRunSeconds, "%1 s", "%1 秒"},
    {kRunNotRecorded, "The run was not recorded in the history: %1", "本次运行未记录到历史中：%1"},
    {kRunRowsWaiting, "History: %1 unsent", "历史记录未发送：%1"},
    {kRunNotRecordedShort, "History: not recorded", "历史记录：未记录"},
    kEnd,
};

// Each language is named in its own script in both columns, so a reader can find it whichever
// language is current.
const TextTable LanguageMenuItems[] = {
    {kCommandEnglish, "English(&E)", "English(&E)"},
    {kCommandChinese, "简体中文(&C)", "简体中文(&C)"},
    kEnd,
};

const TextTable StatusMessages[] = {
    {kMsgPass, "PASS !", "通过 !"},
    {kMsgLocked, "IC is Locked!", "IC已上锁 !"},
    {kMsgIdFail, "ID fail !", "ID错误 !"},
    {kMsgCheckIdCaption, "Check ID", "ID检测"},
    {kMsgUnexpectedError, "Unexpected Error !", "意外的错误 !"},
    {kMsgUpdateTargetOk, "Update Target ok !", "更新目标成功 !"},
    {kMsgFileSizeZero, "File size is zero !", "文件大小为零 !"},
    {kMsgFileTooLarge, "File size is too large !", "文件太大 !"},
    {kMsgAddressExceedsChip, "Address is exceed chip size !", "地址超出芯片大小！ !"},
    {kMsgCodeBufferEmpty, "The code buffer is empty !", "代码缓冲区是空的 !"},
    {kMsgOpenCustomIspFailed, "Open custom ISP-code fail !", "打开自定义 ISP 代码失败！"},
    {kMsgCustomIspTooLarge, "Custom ISP-code size is too large !", "自定义 ISP 代码太大！"},
    {kMsgHexFileError, "Intel HEX file error at line %d !", "Intel HEX 文件错误 (第 %d 行) !"},
    {kMsgOffLineModeOk, "Off-Line Mode ok !", "脱机模式设置成功 !"},
    {kMsgEraseEmptyBuffer, "The code buffer is empty. Erase the chip to %1?",
     "代码缓冲区是空的。将芯片擦除为 %1？"},
    {kMsgDiscardEdits, "The code buffer has unsaved edits. Discard them and exit?",
     "代码缓冲区有未保存的修改。放弃修改并退出吗？"},
    {kMsgModifiedMark, "(modified)", "(已修改)"},
    kEnd,
};

const TextTable GoToOffsetTitle[] = {
    {0, "Go To Offset", "转到偏移"},
    kEnd,
};

const TextTable GoToOffsetTexts[] = {
    {id::kGoToOffsetLabel, "Offset : 0x", "偏移 : 0x"},
    {id::kOk, "OK", "确定"},
    {id::kCancel, "Cancel", "取消"},
    kEnd,
};

const TextTable FindBytesTitle[] = {
    {0, "Find Bytes", "查找字节"},
    kEnd,
};

// kCancel reads "Close" here and "Cancel" in the other dialogs, which works because captions are
// looked up per table and not per id.
const TextTable FindBytesTexts[] = {
    {id::kFindTextLabel, "Find :", "查找 :"},
    {id::kFindHex, "Hex bytes", "十六进制字节"},
    {id::kFindAscii, "ASCII text", "ASCII 文本"},
    {id::kFindBackward, "Search backward", "向上查找"},
    {id::kFindNext, "Find Next", "查找下一个"},
    {id::kCancel, "Close", "关闭"},
    kEnd,
};

// Control ids and message numbers share this one table. FindByKey returns the first match, so an
// id equal to one of the numbers 1330 to 1338 would hide that message. The limit in
// kHexMsgOffsetRange is exclusive: a buffer of 0x100 bytes gives "must be below 0x100", and the
// last valid offset is 0xFF.
const TextTable HexEditorTexts[] = {
    {id::kCopyCArray, "Copy as C Array", "复制为 C 数组"},
    {id::kCopyHexText, "Copy as Hex Text", "复制为十六进制文本"},
    {kHexMsgBadOffset, "Type the offset in hex digits.", "请输入十六进制的偏移。"},
    {kHexMsgOffsetRange, "The offset must be below 0x%1.", "偏移必须小于 0x%1。"},
    {kHexMsgBadBytes, "Type hex bytes in pairs, e.g. 12 AB.", "请成对输入十六进制字节，如 12 AB。"},
    {kHexMsgNoText, "Type the text to find.", "请输入要查找的文本。"},
    {kHexMsgNotFound, "Not found.", "未找到。"},
    {kHexMsgFound, "Found at 0x%1.", "找到于 0x%1。"},
    {kHexMsgFoundWrapped, "Found at 0x%1 (search wrapped).", "找到于 0x%1（已从另一端继续）。"},
    {kHexMsgPosition, "Offset 0x%1  Sel %2", "偏移 0x%1  选中 %2"},
    {kHexMsgEmptyBuffer, "The code buffer is empty.", "代码缓冲区为空。"},
    kEnd,
};

// The keys are the library's own codes, so they cannot be renumbered. A code is cut to its low 16
// bits before the lookup: 0x3000A becomes 10 and finds "The device is not responding !". Codes
// without a row, such as 13, give an empty string from KeyText. Row 11 needs its %s in both
// columns.
const TextTable LibraryErrorTexts[] = {
    {0, "SUCCESS !", "成功 !"},
    {1, "DLL internal error !", "DLL 内部错误"},
    {2, "Part No is not supported !", "不支持零件号 !"},
    {3, "VQP is bad format !", "VQP 格式错误 !"},
    {4, "Program code failed !", "烧录程式码失败 !"},
    {5, "Program hardware options failed !", "写入硬件选项失败 !"},
    {6, "Program off-line info failed !", "写入离线信息失败 !"},
    {7, "Carrow is not found !", "找不到Carrow !"},
    {8, "Checksum is not match !", "校验和不匹配"},
    {9, "Device voltage is out of range !", "设备电压超出范围 !"},
    {10, "The device is not responding !", "设备没有响应 !"},
    {kLibraryErrorWrongTarget, "Target is not \"%s\" !", "目标芯片非 \"%s\" !"},
    {12, "Off-Line mode is not supported !", "不支持脱机模式 !"},
    {20, "Older versions of Carrow hardware is not supported !", "不支持旧版本的Carrow硬件！"},
    kEnd,
};

}  // namespace fq::texts
