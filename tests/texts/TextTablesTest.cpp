// The tables are compared with the texts as the dialogs and messages must
// show them, byte for byte and in row order.
#include "TextTable.h"
#include "Texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fq::texts {
namespace {

// Holds the texts as std::string, so the gtest comparisons look at the bytes and not at pointer
// addresses.
struct Row {
  std::int32_t key;
  std::string english;
  std::string chinese;
};

// Pairs a table under test with the rows it must hold. The rows leave out the closing kEndOfTable
// row, because RowsOf does not return it either; the name only labels failures.
struct ExpectedTable {
  const char* name;
  const TextTable* table;
  std::vector<Row> rows;
};

// Written from the product's text lists, independently of the data source.
const std::vector<ExpectedTable>& Expected() {
  // Built once, on the first call, and shared by the tests that loop over it. Row order counts:
  // 1169 stands between 1105 and 1106 although it is the larger number. Keys are unique only
  // within one table; key 1 is "OK" in InsertIspTexts but "PASS !" in StatusMessages. A table
  // added to the product is checked by these loops only once it is listed here.
  static const std::vector<ExpectedTable> tables = {
      {"MainWindowTexts",
       MainWindowTexts,
       {
           {1099, "Load File(&L)|Load source file(*.bin, *.hex, *.vqp) into the code buffer",
            "打开文件(&L)|打开目标文件(*.bin, *.hex, *.vqp)到代码缓冲区"},
           {1100, "Insert ISP-code(&I)|Insert ISP-code into the code buffer",
            "插入ISP代码(&I)|插入ISP代码到代码缓冲区"},
           {1101, "Save VQP(&S)|Save the code buffer content and information as VQP format to disk",
            "保存项目*.VQP(&S)|保存代码缓冲区的数据和硬件信息到文件"},
           {1102, "Update Target(&U)|Program the code and hardware option to the target",
            "更新目标芯片(&U)|将代码缓冲区的数据和硬件信息写入目标芯片"},
           {1103, "Off-Line Mode(&O)|Off-Line mode configuration", "脱机模式(&O)|脱机模式配置"},
           {1104, "Read Chip Checksum(&R)|Read chip checksum from the target",
            "读取芯片校验和(&R)|从目标读取芯片校验和"},
           {1105, "Check ID(&C)|Check target ID", "ID检测(&C)|检测目标芯片的ID"},
           {1169, "Save Buffer(&B)|Save the code buffer content to disk",
            "保存数据(&B)|保存代码缓冲区的数据到文件"},
           {1106, "Exit(&X)", "退出(&X)"},
           {1098, "MCU Part No", "芯片型号"},
           {1171, "MCU Type", "芯片类型"},
           {1172, "MCU Series", "芯片系列"},
           {1107, "Hardware Option Setting", "硬件选项设置"},
           {1140, "Code Buffer", "代码缓冲区"},
           {1350, "|Recent files", "|最近的文件"},
       }},
      {"FlashPageTexts",
       FlashPageTexts,
       {
           {1157, "File Path", "档案路径"},
           {1158, "File Size", "文件大小"},
           {1159, "Buffer Checksum 0x", "缓冲区校验和 0x"},
           {1190, "Chip Checksum 0x", "芯片校验和 0x"},
           {1160, "Last Modified Time", "最后修改时间"},
           {1156, "Auto Reload", "自动重新加载"},
           {1177, "Enable Buffer Modify", "启用缓冲区修改"},
           {1181, "Save Chip Checksum", "保存芯片校验和"},
       }},
      {"InsertIspTexts",
       InsertIspTexts,
       {
           {1015, "Default ISP code(&M)", "默认的ISP代码(&M)"},
           {1016, "User-defined ISP code(&U)", "用户自定义的ISP代码(&U)"},
           {1018, "Browse(&B)", "浏览(&B)"},
           {1182, "Fill in unused bytes(&I)", "填充未使用的字节(&I)"},
           {1, "OK", "确定"},
           {2, "Cancel", "取消"},
       }},
      {"SelectAreaTextsA",
       SelectAreaTextsA,
       {
           {1026, "AP (Code)", "AP (代码)"},
           {1027, "AP (Data)", "AP (数据)"},
           {1029, "Address : 0x", "地址 : 0x"},
           {1028, "Clear Buffer", "清除缓冲区"},
           {1, "OK", "确定"},
           {2, "Cancel", "取消"},
       }},
      {"SelectAreaTextsB",
       SelectAreaTextsB,
       {
           {1026, "AP (Code)", "AP (代码)"},
           {1027, "IAP (Data)", "IAP (数据)"},
           {1029, "Address : 0x", "地址 : 0x"},
           {1028, "Clear code buffer", "清除代码缓冲区"},
           {1188, "Fill unused bytes(&I)", "填充未使用的字节(&I)"},
           {1, "OK", "确定"},
           {2, "Cancel", "取消"},
       }},
      {"CustomerStringTexts",
       CustomerStringTexts,
       {
           {1013, "Customer String", "客户字符串"},
           {1, "OK", "确定"},
           {2, "Cancel", "取消"},
       }},
      {"RequestQuestionTexts",
       RequestQuestionTexts,
       {
           {1025,
            "Need to generate a \"VQP Requrest Form\"?\nIf you don't need it, please press "
            "\"Cancel\".\nIf you need it, please fill in the following information.",
            "需要生成\"VQP Request Form\"吗?\n若不需要,请点击\"取消\"\n若需要,请填写下方的信息"},
           {1022, "To :", "收件人 :"},
           {1023, "From :", "寄件人 :"},
           {1024, "Part No :", "下单料号 :"},
           {1, "OK", "确定"},
           {2, "Cancel", "取消"},
       }},
      {"RequestFormTexts",
       RequestFormTexts,
       {
           {1095, "Print(&P)", "打印(&P)"},
           {1174, "Save BMP(&S)", "保存位图(&S)"},
           {1175, "Load VQP(&L)", "加载VQP(&L)"},
       }},
      {"OffLineTexts",
       OffLineTexts,
       {
           {1151, "Max Counter", "最大次数"},
           {1003, "Enable Serial Number", "启用序列号"},
           {1004, "Auto Increment Number", "数字部分自动递增"},
           {1005, "String", "字符串"},
           {1006, "Number", "数字部分"},
           {1007, "Start Address", "起始地址"},
           {1008, "End Address", "结束地址"},
           {1, "OK", "确定"},
           {2, "Cancel", "取消"},
       }},
      {"SystemMenuTexts",
       SystemMenuTexts,
       {
           {0, "Language(&L)", "语言(&L)"},
           {3, "About", "关于"},
       }},
      {"StatusMessages",
       StatusMessages,
       {
           {1, "PASS !", "通过 !"},
           {3, "IC is Locked!", "IC已上锁 !"},
           {4, "ID fail !", "ID错误 !"},
           {5, "Check ID", "ID检测"},
           {6, "Unexpected Error !", "意外的错误 !"},
           {7, "Update Target ok !", "更新目标成功 !"},
           {9, "File size is zero !", "文件大小为零 !"},
           {10, "File size is too large !", "文件太大 !"},
           {11, "Address is exceed chip size !", "地址超出芯片大小！ !"},
           {12, "The code buffer is empty !", "代码缓冲区是空的 !"},
           {13, "Open custom ISP-code fail !", "打开自定义 ISP 代码失败！"},
           {14, "Custom ISP-code size is too large !", "自定义 ISP 代码太大！"},
           {15, "Intel HEX file error at line %d !", "Intel HEX 文件错误 (第 %d 行) !"},
           {16, "Off-Line Mode ok !", "脱机模式设置成功 !"},
           {17, "The code buffer is empty. Erase the chip to %1?",
            "代码缓冲区是空的。将芯片擦除为 %1？"},
           {18, "The code buffer has unsaved edits. Discard them and exit?",
            "代码缓冲区有未保存的修改。放弃修改并退出吗？"},
           {19, "(modified)", "(已修改)"},
       }},
      {"LibraryErrorTexts",
       LibraryErrorTexts,
       {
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
           {11, "Target is not \"%s\" !", "目标芯片非 \"%s\" !"},
           {12, "Off-Line mode is not supported !", "不支持脱机模式 !"},
           {20, "Older versions of Carrow hardware is not supported !",
            "不支持旧版本的Carrow硬件！"},
       }},
      {"InsertIspTitle", InsertIspTitle, {{0, "Insert ISP Code", "插入ISP代码"}}},
      {"SelectAreaTitle", SelectAreaTitle, {{0, "Select Insert Area", "选择插入区域"}}},
      {"CustomerStringTitle",
       CustomerStringTitle,
       {{0, "Input Customer String", "输入客户字符串"}}},
      {"RequestQuestionTitle", RequestQuestionTitle, {{0, "", ""}}},
      {"RequestFormTitle", RequestFormTitle, {{0, "VQP Request Form", "客户需求单"}}},
      {"OffLineTitle", OffLineTitle, {{0, "Off-Line Mode", "脱机模式"}}},
      {"LanguageMenuItems",
       LanguageMenuItems,
       {{304, "English(&E)", "English(&E)"}, {320, "简体中文(&C)", "简体中文(&C)"}}},
      {"OpenFileTexts",
       OpenFileTexts,
       {
           {1351, "Recent files(&F)", "最近的文件(&F)"},
           {1352, "(none)", "(无)"},
           {1353, "The file %1 no longer exists; it is taken off the recent files.",
            "文件 %1 已不存在，已从最近的文件中删除。"},
           {1354, "%1 files were dropped; only %2 was opened.", "拖入了 %1 个文件，只打开了 %2。"},
           {1355, "%1 was not opened: only *.bin, *.hex and *.vqp files can be loaded.",
            "%1 未打开：只能加载 *.bin、*.hex 和 *.vqp 文件。"},
           {1356, "The file was not opened: Load File is not available now.",
            "文件未打开：现在不能打开文件。"},
       }},
  };
  return tables;
}

}  // namespace

namespace {

// The language index outlives a test, so a test that ended in Chinese would break the next one
// that expects to start in English. TearDown also runs after a failed ASSERT, which a reset at the
// end of the test body would not.
class LanguageTest : public ::testing::Test {
 protected:
  void TearDown() override { SetLanguageIndex(kEnglish); }
};

// Copies a table's rows up to, but not including, the kEndOfTable row. The table carries no
// length, so it must be non-null and closed by that row; otherwise the loop reads past its end. A
// table holding just the end row gives an empty vector.
std::vector<Row> RowsOf(const TextTable* table) {
  std::vector<Row> rows;
  for (const TextTable* row = table; row->key != kEndOfTable; ++row) {
    rows.push_back({row->key, row->english, row->chinese});
  }
  return rows;
}

TEST(TextTables, EveryTableHoldsExactlyTheListedRowsInOrder) {
  for (const ExpectedTable& expected : Expected()) {
    SCOPED_TRACE(expected.name);
    const std::vector<Row> actual = RowsOf(expected.table);
    // Must be ASSERT, not EXPECT: the loop below runs to actual.size() and indexes expected.rows
    // with the same i, so a surplus row in the product table would read beyond the expected ones.
    // A mismatch ends the whole test, leaving the later tables unchecked in that run.
    ASSERT_EQ(actual.size(), expected.rows.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
      // Adds the row's key to the failure text, next to the table name from the outer trace.
      SCOPED_TRACE(expected.rows[i].key);
      EXPECT_EQ(actual[i].key, expected.rows[i].key);
      EXPECT_EQ(actual[i].english, expected.rows[i].english);
      EXPECT_EQ(actual[i].chinese, expected.rows[i].chinese);
    }
  }
}

// Compares row addresses, not texts, and that is what exposes duplicates. FindByKey returns the
// first match, so if key 2 stood in rows 1 and 5, the lookup made for row 5 would return the
// address of row 1 and the check would fail.
TEST(TextTables, FindByKeyReachesEveryRowAndEveryKeyIsListedOnce) {
  for (const ExpectedTable& expected : Expected()) {
    SCOPED_TRACE(expected.name);
    for (const TextTable* row = expected.table; row->key != kEndOfTable; ++row) {
      EXPECT_EQ(FindByKey(expected.table, row->key), row) << "key " << row->key;
    }
  }
}

// Guards against escapes that reach the program as a literal backslash followed by a letter or
// quote. The row comparison above would show this too, but here the cause is named directly.
TEST(TextTables, EscapesAreRealQuotesAndLineFeeds) {
  const TextTable* question = FindByKey(RequestQuestionTexts, 1025);
  ASSERT_NE(question, nullptr);
  const std::string english = question->english;
  EXPECT_EQ(english.find('\\'), std::string::npos);
  // rfind with position 0 can match only at the very start, so this is a prefix test: 0 means the
  // text begins this way, npos that it does not.
  EXPECT_EQ(english.rfind("Need to generate a \"VQP Requrest Form\"?\nIf you", 0), 0u);
  const TextTable* wrongTarget = FindByKey(LibraryErrorTexts, kLibraryErrorWrongTarget);
  ASSERT_NE(wrongTarget, nullptr);
  // The %s must stay in the translated text as well, as the placeholder for the part name.
  EXPECT_EQ(std::string(wrongTarget->chinese), "目标芯片非 \"%s\" !");
}

// This message is a single entry outside the tables of Expected(), so its two texts are checked
// separately.
TEST(TextTables, NoFileMessageOfTheIspDialog) {
  EXPECT_STREQ(InsertIspNoFileMessage.english, "Please load the ISP code file !");
  EXPECT_STREQ(InsertIspNoFileMessage.chinese, "请加载ISP代码文件 ！");
}

TEST(FindByKey, KeysOutsideTheLibraryErrorTableFindNothing) {
  // 13, 14, 17 and 19 fall in the gap between the listed keys 12 and 20, though StatusMessages
  // does have them; 21 lies just past the last key. 0x2000000B is the listed key 11 with one high
  // bit set, so a lookup that compared only the low bits would wrongly find a row. kEndOfTable
  // must give nullptr, not the address of the end row.
  for (std::int32_t key : {13, 14, 17, 19, 21, 0x2000000B, kEndOfTable}) {
    EXPECT_EQ(FindByKey(LibraryErrorTexts, key), nullptr) << key;
  }
  // Key 20 is the last row and follows the gap, so the search must not stop at the first missing
  // number.
  const TextTable* last = FindByKey(LibraryErrorTexts, 20);
  ASSERT_NE(last, nullptr);
  EXPECT_STREQ(last->english, "Older versions of Carrow hardware is not supported !");
}

// Uses a hand-made table, since the product tables have neither duplicate keys nor rows after the
// end. Key 8 stands behind the kEndOfTable row: finding it would mean that the search had run on
// past the end.
TEST(FindByKey, ReturnsTheFirstMatchAndNeverLooksPastTheEndRow) {
  const TextTable table[] = {
      {7, "first", "first"},
      {7, "second", "second"},
      {kEndOfTable, "", ""},
      {8, "behind the end", "behind the end"},
  };
  const TextTable* found = FindByKey(table, 7);
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->english, "first");
  EXPECT_EQ(FindByKey(table, 8), nullptr);
  // A null table counts as one without rows.
  EXPECT_EQ(FindByKey(nullptr, 7), nullptr);
}

// The row is looked up once and read twice. The text changes with no new lookup, so TextFor must
// choose the language at the time of the call.
TEST_F(LanguageTest, TextForFollowsTheLanguage) {
  const TextTable* ok = FindByKey(StatusMessages, kMsgUpdateTargetOk);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(LanguageIndex(), kEnglish);
  EXPECT_STREQ(TextFor(*ok), "Update Target ok !");
  SetLanguageIndex(kChinese);
  EXPECT_STREQ(TextFor(*ok), "更新目标成功 !");
}

TEST_F(LanguageTest, IndexesOutsideTheTwoLanguagesBecomeEnglish) {
  struct Case {
    int given;
    int stored;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{5, 0}, Case{-1, 0}, Case{2, 0}}) {
    // Starting from Chinese makes the fallback visible. If SetLanguageIndex merely ignored a bad
    // value such as 5, the index would stay 1 and the check for 0 would fail; starting from
    // English, that mistake would pass unnoticed.
    SetLanguageIndex(kChinese);
    SetLanguageIndex(c.given);
    EXPECT_EQ(LanguageIndex(), c.stored) << c.given;
  }
  SetLanguageIndex(5);
  // The subscript is a position, not a key: [1] is the second row, whose key is 3. A stored index
  // of 5 would matter here, as a row has only two texts.
  EXPECT_STREQ(TextFor(SystemMenuTexts[1]), "About");
}

// Covers the bar in every position. "a|b|c" gives "a" and "b|c", so later bars belong to the
// tooltip. "|tip only" has the shape of row 1350 in MainWindowTexts, which has a tooltip but no
// caption. "Exit(&X)" and "caption|" both give an empty tooltip, so the parts do not tell a
// missing bar from a trailing one.
TEST(SplitCaption, CutsAtTheFirstBarOnly) {
  struct Case {
    const char* text;
    const char* caption;
    const char* tooltip;
  };
  const Case cases[] = {
      {"Exit(&X)", "Exit(&X)", ""},
      {"Check ID(&C)|Check target ID", "Check ID(&C)", "Check target ID"},
      {"a|b|c", "a", "b|c"},
      {"|tip only", "", "tip only"},
      {"caption|", "caption", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const CaptionParts parts = SplitCaption(c.text);
    EXPECT_EQ(parts.caption, c.caption) << c.text;
    EXPECT_EQ(parts.tooltip, c.tooltip) << c.text;
  }
}

}  // namespace
}  // namespace fq::texts
