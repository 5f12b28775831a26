// Every text that FlashQuill shows in its own windows, in English and
// Simplified Chinese. Caption tables are keyed by control id, title tables
// hold one row with key 0, message tables are keyed by message number and
// LibraryErrorTexts by the low 16 bits of an adapter library error code.
// The tables are constant for the whole run.
#pragma once

#include "TextTable.h"

namespace fq::texts {

// Main window captions with their tooltips; the title is built elsewhere.
extern const TextTable MainWindowTexts[];
// Flash buffer page captions.
extern const TextTable FlashPageTexts[];

// Insert ISP code dialog.
extern const TextTable InsertIspTitle[];
extern const TextTable InsertIspTexts[];
// Shown when a user-defined ISP code file is chosen but none is loaded.
extern const TextTable InsertIspNoFileMessage;

// Select Insert Area dialog: variant A names the data area "AP (Data)",
// variant B "IAP (Data)" and adds the fill check box.
extern const TextTable SelectAreaTitle[];
extern const TextTable SelectAreaTextsA[];
extern const TextTable SelectAreaTextsB[];

// Customer string dialog.
extern const TextTable CustomerStringTitle[];
extern const TextTable CustomerStringTexts[];

// Request-form question dialog; its title is empty in both languages.
extern const TextTable RequestQuestionTitle[];
extern const TextTable RequestQuestionTexts[];

// Request form window.
extern const TextTable RequestFormTitle[];
extern const TextTable RequestFormTexts[];

// Off-line mode dialog.
extern const TextTable OffLineTitle[];
extern const TextTable OffLineTexts[];

// System menu: key 0 titles the Language submenu, key 3 is the "About" word.
extern const TextTable SystemMenuTexts[];
inline constexpr std::int32_t kSystemMenuLanguage = 0;
inline constexpr std::int32_t kSystemMenuAbout = 3;
// The two Language submenu items, keyed by their command ids; they read the
// same in both languages.
extern const TextTable LanguageMenuItems[];
inline constexpr std::int32_t kCommandEnglish = 304;
inline constexpr std::int32_t kCommandChinese = 320;

// Opening files by drop, command line and the recent files list.
extern const TextTable OpenFileTexts[];
inline constexpr std::int32_t kOpenRecentMenu = 1351;
inline constexpr std::int32_t kOpenRecentEmpty = 1352;
// %1: the file.
inline constexpr std::int32_t kOpenRecentMissing = 1353;
// %1: how many files were dropped, %2: the one opened.
inline constexpr std::int32_t kOpenFirstOfMany = 1354;
// %1: the file.
inline constexpr std::int32_t kOpenNotAFormat = 1355;
inline constexpr std::int32_t kOpenNotNow = 1356;

// The result line of an adapter run and the history's notes on the status
// bar.
extern const TextTable RunResultTexts[];
inline constexpr std::int32_t kRunPass = 1;
inline constexpr std::int32_t kRunFail = 2;
// %1: four hexadecimal digits, or "-" when not known.
inline constexpr std::int32_t kRunChip = 3;
// %1: seconds with one decimal.
inline constexpr std::int32_t kRunSeconds = 4;
// %1: why the row was not written.
inline constexpr std::int32_t kRunNotRecorded = 5;
// %1: how many rows wait.
inline constexpr std::int32_t kRunRowsWaiting = 6;
// The pane's short form of kRunNotRecorded.
inline constexpr std::int32_t kRunNotRecordedShort = 7;

// Status and result messages.
extern const TextTable StatusMessages[];
inline constexpr std::int32_t kMsgPass = 1;
inline constexpr std::int32_t kMsgLocked = 3;
inline constexpr std::int32_t kMsgIdFail = 4;
inline constexpr std::int32_t kMsgCheckIdCaption = 5;
inline constexpr std::int32_t kMsgUnexpectedError = 6;
inline constexpr std::int32_t kMsgUpdateTargetOk = 7;
inline constexpr std::int32_t kMsgFileSizeZero = 9;
inline constexpr std::int32_t kMsgFileTooLarge = 10;
inline constexpr std::int32_t kMsgAddressExceedsChip = 11;
inline constexpr std::int32_t kMsgCodeBufferEmpty = 12;
inline constexpr std::int32_t kMsgOpenCustomIspFailed = 13;
inline constexpr std::int32_t kMsgCustomIspTooLarge = 14;
// A format whose "%d" takes the line number.
inline constexpr std::int32_t kMsgHexFileError = 15;
inline constexpr std::int32_t kMsgOffLineModeOk = 16;
// A question whose "%1" takes the fill byte in two hexadecimal digits.
inline constexpr std::int32_t kMsgEraseEmptyBuffer = 17;
inline constexpr std::int32_t kMsgDiscardEdits = 18;
// The mark beside File Path while the buffer holds unsaved hex edits.
inline constexpr std::int32_t kMsgModifiedMark = 19;

// Hex editor: Go To Offset and Find Bytes dialogs, the context menu's two
// text copies (keyed by their ids) and the messages below.
extern const TextTable GoToOffsetTitle[];
extern const TextTable GoToOffsetTexts[];
extern const TextTable FindBytesTitle[];
extern const TextTable FindBytesTexts[];
extern const TextTable HexEditorTexts[];
inline constexpr std::int32_t kHexMsgBadOffset = 1330;
// "%1" takes the buffer length in hex.
inline constexpr std::int32_t kHexMsgOffsetRange = 1331;
inline constexpr std::int32_t kHexMsgBadBytes = 1332;
inline constexpr std::int32_t kHexMsgNoText = 1333;
inline constexpr std::int32_t kHexMsgNotFound = 1334;
// "%1" takes the offset of the match in hex.
inline constexpr std::int32_t kHexMsgFound = 1335;
inline constexpr std::int32_t kHexMsgFoundWrapped = 1336;
// "%1" takes the caret offset in hex, "%2" the selected byte count.
inline constexpr std::int32_t kHexMsgPosition = 1337;
inline constexpr std::int32_t kHexMsgEmptyBuffer = 1338;

// Adapter library errors. Row kLibraryErrorWrongTarget is a format whose
// "%s" takes the selected part's name.
extern const TextTable LibraryErrorTexts[];
inline constexpr std::int32_t kLibraryErrorWrongTarget = 11;

}  // namespace fq::texts
