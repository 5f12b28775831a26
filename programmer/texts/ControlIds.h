// The control ids of FlashQuill's windows and dialogs, each defined once: the
// dialogs' control tables, their text tables and the code that finds a
// control again all use these. Ids repeat between dialogs as their templates
// have them (OK is 1 and Cancel 2 everywhere), never within one window.
#pragma once

namespace fq::texts::id {

// Buttons every dialog shares.
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;

// Main window (dialog 102).
inline constexpr int kBanner = 1173;
inline constexpr int kTypeLabel = 1171;
inline constexpr int kTypeList = 1170;
inline constexpr int kSeriesLabel = 1172;
inline constexpr int kSeriesList = 1096;
inline constexpr int kPartLabel = 1098;
inline constexpr int kPartList = 1097;
inline constexpr int kLoadFile = 1099;
inline constexpr int kInsertIsp = 1100;
inline constexpr int kSaveVqp = 1101;
inline constexpr int kUpdateTarget = 1102;
inline constexpr int kOffLineMode = 1103;
inline constexpr int kSaveBuffer = 1169;
inline constexpr int kCheckId = 1105;
inline constexpr int kReadChecksum = 1104;
inline constexpr int kExit = 1106;
inline constexpr int kOptionFrame = 1107;
inline constexpr int kFirstOptionGroup = 1108;  // to 1113
inline constexpr int kFirstOptionList = 1116;   // to 1121
inline constexpr int kFirstOptionCheck = 1122;  // to 1135
inline constexpr int kOptionListCount = 6;
inline constexpr int kOptionCheckCount = 14;
inline constexpr int kBufferFrame = 1140;
inline constexpr int kBufferTab = 1161;
inline constexpr int kProgress = 1176;
// The drop-down arrow beside Load File that lists the recent files.
inline constexpr int kRecentFilesArrow = 1350;

// The Flash page (dialog 146) under the main window's buffer tab.
inline constexpr int kHexEditor = 1151;
inline constexpr int kFilePath = 1152;
inline constexpr int kBufferChecksum = 1154;
inline constexpr int kModifiedTime = 1155;
inline constexpr int kAutoReload = 1156;
inline constexpr int kFilePathLabel = 1157;
inline constexpr int kFileSizeLabel = 1158;
inline constexpr int kBufferChecksumLabel = 1159;
inline constexpr int kModifiedTimeLabel = 1160;
inline constexpr int kFileSize = 1167;
inline constexpr int kEnableModify = 1177;
inline constexpr int kSaveChipChecksum = 1181;
inline constexpr int kChipChecksum = 1189;
inline constexpr int kChipChecksumLabel = 1190;

// About box (dialog 100).
inline constexpr int kAboutIcon = 1002;
inline constexpr int kAboutApplication = 1000;
inline constexpr int kAboutLibrary = 1179;
inline constexpr int kAboutFirmware = 1178;
inline constexpr int kAboutHardware = 1180;
inline constexpr int kAboutMaker = 1001;

// Insert ISP Code (dialog 134).
inline constexpr int kDefaultCode = 1015;
inline constexpr int kUserCode = 1016;
inline constexpr int kIspPath = 1017;
inline constexpr int kIspBrowse = 1018;
inline constexpr int kIspFillUnused = 1182;
inline constexpr int kIspFill00 = 1183;
inline constexpr int kIspFillFF = 1184;

// Select Insert Area (dialog 138).
inline constexpr int kCodeArea = 1026;
inline constexpr int kDataArea = 1027;
inline constexpr int kClearBuffer = 1028;
inline constexpr int kAddressLabel = 1029;
inline constexpr int kAddress = 1030;
inline constexpr int kAreaFill00 = 1186;
inline constexpr int kAreaFillFF = 1187;
inline constexpr int kAreaFillUnused = 1188;

// Customer string (dialog 132).
inline constexpr int kCustomerLabel = 1013;
inline constexpr int kCustomerString = 1014;

// Request-form question (dialog 136).
inline constexpr int kFormQuestion = 1025;
inline constexpr int kFormToLabel = 1022;
inline constexpr int kFormFromLabel = 1023;
inline constexpr int kFormPartNoLabel = 1024;
inline constexpr int kFormTo = 1019;
inline constexpr int kFormFrom = 1045;
inline constexpr int kFormPartNo = 1046;

// Request form window (dialog 142).
inline constexpr int kPreview = 1150;
inline constexpr int kPrint = 1095;
inline constexpr int kSaveBmp = 1174;
inline constexpr int kLoadVqp = 1175;

// Off-line mode (dialog 130).
inline constexpr int kMaxCounterLabel = 1151;
inline constexpr int kMaxCounter = 1002;
inline constexpr int kSerialEnabled = 1003;
inline constexpr int kAutoIncrement = 1004;
inline constexpr int kSerialStringLabel = 1005;
inline constexpr int kSerialString = 1009;
inline constexpr int kSerialNumberLabel = 1006;
inline constexpr int kSerialNumber = 1010;
inline constexpr int kStartAddressLabel = 1007;
inline constexpr int kStartAddress = 1011;
inline constexpr int kEndAddressLabel = 1008;
inline constexpr int kEndAddress = 1012;

// Adapter (a dialog of the window menu).
inline constexpr int kAdapterSimulated = 1191;
inline constexpr int kAdapterGdb = 1192;
inline constexpr int kAdapterAddressLabel = 1193;
inline constexpr int kAdapterAddress = 1194;
inline constexpr int kAdapterAddressHint = 1195;

// Hex editor: the context menu's text copies, Go To Offset and Find Bytes.
inline constexpr int kCopyCArray = 1300;
inline constexpr int kCopyHexText = 1301;
inline constexpr int kGoToOffsetLabel = 1310;
inline constexpr int kGoToOffset = 1311;
inline constexpr int kGoToMessage = 1312;
inline constexpr int kFindTextLabel = 1320;
inline constexpr int kFindText = 1321;
inline constexpr int kFindHex = 1322;
inline constexpr int kFindAscii = 1323;
inline constexpr int kFindBackward = 1324;
inline constexpr int kFindMessage = 1325;
inline constexpr int kFindNext = 1326;

// History (a dialog of the window menu): the filters, the table of runs, the
// recording switch and the CSV export.
inline constexpr int kHistoryResultLabel = 1380;
inline constexpr int kHistoryResult = 1381;
inline constexpr int kHistoryPartLabel = 1382;
inline constexpr int kHistoryPart = 1383;
inline constexpr int kHistoryFromLabel = 1384;
inline constexpr int kHistoryFrom = 1385;
inline constexpr int kHistoryToLabel = 1386;
inline constexpr int kHistoryTo = 1387;
inline constexpr int kHistoryTable = 1388;
inline constexpr int kHistoryError = 1389;
inline constexpr int kHistoryRecord = 1390;
inline constexpr int kHistoryCount = 1391;
inline constexpr int kHistoryExport = 1392;
inline constexpr int kHistoryClose = 1393;

}  // namespace fq::texts::id
