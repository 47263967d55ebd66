/*
 * Checks the command table and the collection behind it. The fixture fills a TEcrCommands through
 * BuildCommandTable before every TEST_F, so no test sees rows added by another. The tests then
 * check the built rows in order, their lookups by id, wire code and caption, how the collection
 * numbers rows added without an id, and the DisplayName fallback of one item. The last test ties
 * each table id to IsReadOnlyRequest, which decides whether a request may be written twice.
 */
#include "link/ecr_command.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace danvore {
namespace {

// SetUp runs before each TEST_F on a new fixture object, so the rows a test adds are gone in the
// next test.
class CommandTableTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildCommandTable(table); }
  TEcrCommands table;
};

TEST_F(CommandTableTest, HoldsTheBuiltInRowsInOrder) {
  struct Row {
    std::int32_t id;
    std::uint32_t code;
    TCommandStatus status;
    const char* caption;
  };
  // The rows are listed in the table's own order, and row i is compared with table[i]. Reordering
  // the built table therefore fails this test even when every row is still present.
  const Row rows[] = {
      {20000, 0xE000, csUpload, "检查ECR状态"},
      {20001, 0xE001, csUpload, "读当前收据"},
      {20002, 0xE002, csUpload, "读单品销售报表"},
      {10009, 0xE005, csUpload, "未传当前收据内容"},
      {10000, 0xE003, csDownload, "连接"},
      {10001, 0xE004, csDownload, "断开连接"},
      {10002, 0xE0C2, csDownload, "登录"},
      {10003, 0xE0C3, csDownload, "登出"},
      {10004, 0xE082, csDownload, "销售"},
      {30009, 0xE01F, csDownload, "打印ECR报表"},
      {10010, 0xE0C4, csDownload, "RAPO"},
      {10011, 0xE0C5, csDownload, "PrintMsg"},
      {10012, 0xE0C6, csUpload, "General"},
      {10013, 0xE0C7, csUpload, "FPTailMsg"},
      {10017, 0xE0C9, csDownload, "Open Table"},
      {10016, 0xE0CA, csUpload, "Close Table"},
      {10015, 0xE0CB, csUpload, "Transfer Table"},
      {10014, 0xE0CC, csDownload, "Make Invoice"},
      {10018, 0xE0CD, csDownload, "Close temporary Table"},
      {10019, 0xE0CE, csDownload, "Print Custom Tail msg"},
      {100, 0xA001, csUpload, "测试通讯"},
      {10007, 0x800D, csError, "异常命令"},
      {30008, 0xE0FF, csUpload, "获取ECR属性"},
      {10006, 0xE088, csOnline, "ECR读PC单品数据"},
      {30001, 0xE010, csUpload, "上传Z报表"},
      {30002, 0xE011, csUpload, "上传单品报表"},
      {30005, 0xE014, csUpload, "上传单品区间报表"},
      {30003, 0xE012, csUpload, "上传部门报表"},
      {30004, 0xE013, csUpload, "上传组别报表"},
      {30006, 0xE015, csUpload, "上传收银员报表"},
      {30007, 0xE016, csUpload, "上传收银员区间报表"},
      {30010, 0xE017, csUpload, "上传日区间报表"},
      {60001, 0x7001, csUpload, "上载FM数据"},
      {60002, 0x7002, csOnline, "应答FM命令"},
      {101, 0xA002, csDownload, "下载参数"},
      {102, 0xA003, csDownload, "下载LOGO"},
      {103, 0xA005, csDownload, "下载单品"},
      {104, 0xA006, csDownload, "下载部门"},
      {105, 0xA007, csDownload, "下载组别"},
      {106, 0xA008, csDownload, "下载608command para"},
      {107, 0xA009, csDownload, "下载设置的头信息"},
      {108, 0xA00A, csDownload, "设置税率"},
      {109, 0xA00B, csDownload, "设置尾信息"},
      {110, 0xA00C, csDownload, "设置打折"},
      {111, 0xA00D, csDownload, "设置ticket"},
      {112, 0xA00E, csDownload, "设置打印浓度"},
      {113, 0xA00F, csDownload, "设置广告信息"},
      {114, 0xA010, csDownload, "设置Comport"},
      {115, 0xA011, csDownload, "设置EtherNet"},
      {116, 0xA012, csDownload, "设置信用卡名称"},
      {117, 0xA013, csDownload, "设置收银员"},
      {118, 0xA014, csDownload, "设置其他"},
      {119, 0xA020, csDownload, "头信息比较"},
      {120, 0xA016, csUpload, "设置ReportServer"},
      {121, 0xA017, csUpload, "设置GPRS"},
      {122, 0xA018, csUpload, "设置CardDigit"},
      {130, 0xA01C, csUpload, "上载KeySet"},
      {201, 0x6001, csUpload, "上载参数"},
      {202, 0x6005, csUpload, "上载单品"},
      {203, 0x6006, csUpload, "上载部门"},
      {204, 0x6007, csUpload, "上载组别"},
      {205, 0x6008, csUpload, "上载608command para"},
      {206, 0x6009, csUpload, "上载设置的头信息"},
      {207, 0x600A, csUpload, "上载税率"},
      {208, 0x600B, csUpload, "上载尾信息"},
      {209, 0x600C, csUpload, "上载打折"},
      {210, 0x600D, csUpload, "上载ticket"},
      {211, 0x600E, csUpload, "上载打印浓度"},
      {212, 0x600F, csUpload, "上载广告信息"},
      {213, 0x6010, csUpload, "上载Comport"},
      {214, 0x6011, csUpload, "上载EtherNet"},
      {215, 0x6012, csUpload, "上载信用卡名称"},
      {216, 0x6013, csUpload, "上载收银员"},
      {217, 0x6014, csUpload, "上载其他"},
      {218, 0x6015, csUpload, "上载LOGO"},
      {220, 0x6016, csUpload, "上载ReportServer"},
      {221, 0x6017, csUpload, "上载GPRS"},
      {222, 0x6018, csUpload, "上载CardDigit"},
      {230, 0x601C, csUpload, "上载KeySet"},
      {303, 0x6080, csUpload, "上载ECR_PLU"},
      {304, 0x6081, csUpload, "上载ECR_DEP"},
  };
  // Both counts are asserted before the loop, and ASSERT stops the test on failure. That keeps
  // rows[index] inside the array when the table has more than 81 rows.
  ASSERT_EQ(std::size(rows), 81u);
  ASSERT_EQ(table.Count(), 81);
  for (int index = 0; index < table.Count(); ++index) {
    SCOPED_TRACE(index);
    const Row& row = rows[index];
    const TEcrCommand& item = table[index];
    EXPECT_EQ(item.ID, row.id);
    EXPECT_EQ(item.Command, row.code);
    EXPECT_EQ(item.Status, row.status);
    EXPECT_EQ(item.Caption, row.caption);
  }
}

// The codes are limited to 16 bits because the wire carries only 16.
TEST_F(CommandTableTest, IdsAndCodesAreUniqueAndCodesFitTheWire) {
  std::set<std::int32_t> ids;
  std::set<std::uint32_t> codes;
  for (int i = 0; i < table.Count(); ++i) {
    ids.insert(table[i].ID);
    codes.insert(table[i].Command);
    EXPECT_LE(table[i].Command, 0xFFFFu) << i;
  }
  // With Count() at 81 in the test above, a set of 81 proves that no id and no code repeats.
  EXPECT_EQ(ids.size(), 81u);
  EXPECT_EQ(codes.size(), 81u);
}

// Rebuilding clears the collection before it fills it again. Otherwise the extra row would remain
// and the count would be 82.
TEST_F(CommandTableTest, RebuildingReplacesTheRows) {
  table.Add(999, 0x1234, csNone, "extra");
  BuildCommandTable(table);
  EXPECT_EQ(table.Count(), 81);
  EXPECT_EQ(table.FindByID(999), nullptr);
}

TEST_F(CommandTableTest, FindByIdAndByCommand) {
  struct Case {
    std::int32_t id;
    // Zero can stand for "no row" because no built row has code 0, which the FindByCommand(0)
    // check below confirms.
    std::uint32_t expectedCode;  // 0: no row
  };
  // 99 sits just below the lowest built id, 100, and 0 and -1 check the ids at and below zero.
  const Case byId[] = {{100, 0xA001}, {99, 0}, {10007, 0x800D}, {304, 0x6081}, {0, 0}, {-1, 0}};
  for (const Case& c : byId) {
    SCOPED_TRACE(c.id);
    const TEcrCommand* item = table.FindByID(c.id);
    if (c.expectedCode == 0) {
      EXPECT_EQ(item, nullptr);
    } else {
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->Command, c.expectedCode);
    }
  }

  const TEcrCommand* error = table.FindByCommand(0x800D);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->ID, 10007);
  EXPECT_EQ(error->Status, csError);

  const TEcrCommand* login = table.FindByCommand(0xE0C2);
  ASSERT_NE(login, nullptr);
  // Both lookups return the same pointer, so they point into the collection's one row rather than
  // to two copies of it.
  EXPECT_EQ(login, table.FindByID(10002));

  // The compare is on all 32 bits: no truncation to the wire's 16.
  EXPECT_EQ(table.FindByCommand(0x1E0C2), nullptr);
  EXPECT_EQ(table.FindByCommand(0), nullptr);
}

TEST_F(CommandTableTest, FindByCaptionTrimsAndMatchesCase) {
  struct Case {
    std::string caption;
    std::int32_t expectedId;  // 0: no row
  };
  // Leading and trailing blanks and control characters such as \r\n and \x01 are trimmed. Inner
  // spaces are not collapsed, so "Open  Table" misses. Case must match, and a prefix such as
  // "Open" is not enough. A caption that trims to empty finds nothing.
  const Case cases[] = {
      {"上载KeySet", 130}, {"  上载KeySet \t", 130},
      {"General", 10012},  {"general", 0},
      {"GENERAL", 0},      {"\r\nOpen Table\x01", 10017},
      {"Open  Table", 0},  {"Open", 0},
      {"测试通讯", 100},   {"", 0},
      {"   ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    const TEcrCommand* item = table.FindByCaption(c.caption);
    if (c.expectedId == 0) {
      EXPECT_EQ(item, nullptr);
    } else {
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->ID, c.expectedId);
    }
  }
}

TEST(EcrCommandTest, FindsOnAnEmptyCollectionYieldNone) {
  TEcrCommands empty;
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_EQ(empty.FindByID(1), nullptr);
  EXPECT_EQ(empty.FindByCommand(0), nullptr);
  EXPECT_EQ(empty.FindByCaption("TEcrCommand"), nullptr);
}

// Trimming applies to the stored caption as well, so "\t Padded \r\n" is found by the bare word.
TEST(EcrCommandTest, FindByCaptionTrimsStoredCaptionsToo) {
  TEcrCommands commands;
  commands.Add(5, 0x10, csNone, "\t Padded \r\n");
  const TEcrCommand* item = commands.FindByCaption("Padded");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->ID, 5);
}

TEST(EcrCommandTest, DefaultsWithoutCollection) {
  TEcrCommand item;
  EXPECT_EQ(item.ID, 1);
  EXPECT_EQ(item.Caption, "TEcrCommand");
  EXPECT_EQ(item.Command, 0u);
  EXPECT_EQ(item.Status, csDownload);
}

// The fallback applies when the caption trims to empty, and that includes the control character
// \x01. Any other caption is returned as stored, so " X " keeps its spaces.
TEST(EcrCommandTest, DisplayNameFallsBackToClassNameForBlankCaptions) {
  struct Case {
    std::string caption;
    std::string expected;
  };
  const Case cases[] = {
      {"", "TEcrCommand"}, {"   ", "TEcrCommand"}, {"\t\r\n\x01 ", "TEcrCommand"},
      {"RAPO", "RAPO"},    {" X ", " X "},         {"登录", "登录"},
  };
  TEcrCommand item;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    item.Caption = c.caption;
    EXPECT_EQ(item.DisplayName(), c.expected);
  }
}

// Add without an id takes the collection's running number, and Add with an id also advances it.
// The first row is 1, the custom row takes 500, and the third row gets 3.
TEST(EcrCommandTest, CollectionNumbersItsItems) {
  TEcrCommands commands;
  EXPECT_EQ(commands.Add().ID, 1);
  commands.Add(500, 0x12345678, csReadReceipt, "custom");
  const TEcrCommand& third = commands.Add();
  EXPECT_EQ(third.ID, 3);
  EXPECT_EQ(third.Caption, "TEcrCommand");
  EXPECT_EQ(third.Status, csDownload);

  const TEcrCommand* custom = commands.FindByID(500);
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->Command, 0x12345678u);
  EXPECT_EQ(custom->Status, csReadReceipt);
  EXPECT_EQ(custom->Caption, "custom");

  // The running number survives a clear, as ids of a collection never repeat.
  commands.Clear();
  EXPECT_EQ(commands.Count(), 0);
  EXPECT_EQ(commands.Add().ID, 4);
}

TEST(EcrCommandTest, AssignCopiesEveryField) {
  TEcrCommand source;
  source.ID = 30008;
  source.Caption = "获取ECR属性";
  source.Command = 0xE0FF;
  source.Status = csUpload;
  TEcrCommand target;
  target.Assign(source);
  EXPECT_EQ(target.ID, 30008);
  EXPECT_EQ(target.Caption, "获取ECR属性");
  EXPECT_EQ(target.Command, 0xE0FFu);
  EXPECT_EQ(target.Status, csUpload);
}

// Only requests that read may be written twice: status, receipt and pending
// reads, properties, the baud probe, the transfer query and the uploads.
TEST_F(CommandTableTest, EveryCommandEitherOnlyReadsOrChangesTheRegister) {
  // These are the ids that only read. Every other table id is expected to change the register,
  // except 10012, which depends on its payload.
  const std::set<std::int32_t> readOnly = {
      20000, 20001, 20002, 10009, 30008, 100, 30001, 30002, 30003, 30004, 30005, 30006, 30007,
      30010, 60001, 201,   202,   203,   204, 205,   206,   207,   208,   209,   210,   211,
      212,   213,   214,   215,   216,   217, 218,   220,   221,   222,   230,   303,   304};
  int readers = 0;
  for (int i = 0; i < table.Count(); ++i) {
    const std::int32_t id = table[i].ID;
    // 10012 is the one id whose answer depends on the payload, so it is checked separately below.
    if (id == 10012) continue;  // by its payload, below
    const bool reads = readOnly.count(id) > 0;
    readers += reads ? 1 : 0;
    // Every other id is tried with an empty payload and with 'e'. This shows that the payload
    // plays no part for them.
    for (const std::vector<std::uint8_t>& payload :
         {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{'e'}}) {
      EXPECT_EQ(IsReadOnlyRequest(id, payload.data(), payload.size()), reads) << id;
    }
  }
  // This count matches only if each id in the set is also in the table, so a set entry with no
  // table row would fail here.
  EXPECT_EQ(readers, static_cast<int>(readOnly.size()));
  struct Case {
    std::string Payload;
    bool Reads;
  };
  // 10012 reads only when the payload is exactly the single byte 'e'. Upper case, a doubled byte,
  // other letters and an empty payload all count as changing the register.
  for (const Case& c : {Case{"e", true}, Case{"s", false}, Case{"c", false}, Case{"d", false},
                        Case{"", false}, Case{"ee", false}, Case{"E", false}}) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.Payload.data());
    EXPECT_EQ(IsReadOnlyRequest(10012, bytes, c.Payload.size()), c.Reads) << c.Payload;
  }
  // Ids outside the table change the register until shown otherwise.
  for (const std::int32_t unknown : {0, 99, 20003, -1})
    EXPECT_FALSE(IsReadOnlyRequest(unknown, nullptr, 0)) << unknown;
}

}  // namespace
}  // namespace danvore
