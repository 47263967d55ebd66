// The field rules of the packer: what stops a line and what it reports as
// changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packing/command_data.h"
#include "packing/pack_error.h"
#include "packing/packer.h"

namespace danvore {
namespace {

// Splits the line on "/" into the command record; the pieces vector is discarded.
TCommandData Parse(const std::string& line) {
  TCommandData data;
  std::vector<std::string> pieces;
  ParseCommandLine(line, "/", data, pieces);
  return data;
}

// The message of the EPackError that packing `line` raises; empty when the
// line packs.
std::string PackError(TPacker& packer, const std::string& line,
                      std::vector<TPackWarning>* warnings = nullptr) {
  // Only EPackError is caught; any other exception reaches the test.
  TCommandData data = Parse(line);
  try {
    packer.PackData(data, warnings);
  } catch (const EPackError& e) {
    return e.what();
  }
  return std::string();
}

std::vector<std::string> Texts(const std::vector<TPackWarning>& warnings) {
  std::vector<std::string> texts;
  for (const TPackWarning& warning : warnings)
    texts.push_back(warning.Text());
  return texts;
}

// Ranges are symmetric about zero and come from the byte width and the decimals. Five signed bytes
// give 2^39-1 = 549755813887, so 549755813,887 with 3 decimals and 5497558138,87 with 2. Four
// bytes give 2147483647, so 21474836,47; two give 32767 and one gives 127.
struct TFieldErrorCase {
  std::string line;
  TDecimalType decimal;
  std::string error;
};

// Every numeric field: unparsable with either mark, out of its range; and the
// required fields. The good and empty values are in the payload cases.
const TFieldErrorCase kFieldErrorCases[] = {
    // SL and RF: quantity (5 bytes, 3 decimals), unit price (5 bytes, 2
    // decimals), item byte (0 to 255), item code (14 digits).
    {"SL/A//1.5", dtComma, R"(Field 3 (quantity) "1.5" is not a number with the decimal comma)"},
    {"SL/A//1,5", dtDot, R"(Field 3 (quantity) "1,5" is not a number with the decimal dot)"},
    {"SL/A//abc", dtComma, R"(Field 3 (quantity) "abc" is not a number with the decimal comma)"},
    {"SL/A//549755813,888", dtComma,
     R"(Field 3 (quantity) "549755813,888" does not fit its field (-549755813,887 to 549755813,887))"},
    {"RF/A//-549755813.888", dtDot,
     R"(Field 3 (quantity) "-549755813.888" does not fit its field (-549755813.887 to 549755813.887))"},
    {"SL/A//1/2.50", dtComma,
     R"(Field 4 (unit price) "2.50" is not a number with the decimal comma)"},
    {"SL/A//1/1.234,50", dtComma,
     R"(Field 4 (unit price) "1.234,50" is not a number with the decimal comma)"},
    {"SL/A//1/1,234.50", dtDot,
     R"(Field 4 (unit price) "1,234.50" is not a number with the decimal dot)"},
    {"SL/A//1/5497558138,88", dtComma,
     R"(Field 4 (unit price) "5497558138,88" does not fit its field (-5497558138,87 to 5497558138,87))"},
    {"SL/A//1/1e300", dtDot,
     R"(Field 4 (unit price) "1e300" does not fit its field (-5497558138.87 to 5497558138.87))"},
    {"SL/A//1/1/300", dtComma, R"(Field 5 (item byte) "300" does not fit its field (0 to 255))"},
    {"SL/A//1/1/-1", dtComma, R"(Field 5 (item byte) "-1" does not fit its field (0 to 255))"},
    {"SL/A//1/1/1,0", dtComma, R"(Field 5 (item byte) "1,0" is not a whole number)"},
    {"RF/A//1/1/x", dtDot, R"(Field 5 (item byte) "x" is not a whole number)"},
    {"SL/A/12X45", dtComma, R"(Field 2 (item code) "12X45" is not a string of digits)"},
    {"SL/A/-12", dtComma, R"(Field 2 (item code) "-12" is not a string of digits)"},
    {"SL/A/123456789012345", dtComma,
     R"(Field 2 (item code) "123456789012345" has more than 14 digits)"},
    // The first field in error is named.
    {"SL/A/X/x/y", dtComma, R"(Field 2 (item code) "X" is not a string of digits)"},
    // 11: clerk (2 bytes), password (4 bytes).
    {"11/x/y", dtComma, R"(Field 1 (clerk) "x" is not a whole number)"},
    {"11/1.0", dtDot, R"(Field 1 (clerk) "1.0" is not a whole number)"},
    {"11/32768", dtComma, R"(Field 1 (clerk) "32768" does not fit its field (-32767 to 32767))"},
    {"11/1/2147483648", dtComma,
     R"(Field 2 (password) "2147483648" does not fit its field (-2147483647 to 2147483647))"},
    {"11/1/99999999999999999999", dtComma,
     R"(Field 2 (password) "99999999999999999999" does not fit its field (-2147483647 to 2147483647))"},
    {"11/1/1,5", dtComma, R"(Field 2 (password) "1,5" is not a whole number)"},
    // Discounts: amounts in 5 bytes, percentages in 4, both with 2 decimals.
    {"DE/abc", dtComma,
     R"(Field 1 (discount amount) "abc" is not a number with the decimal comma)"},
    {"DE/5497558138,88", dtComma,
     R"(Field 1 (discount amount) "5497558138,88" does not fit its field (-5497558138,87 to 5497558138,87))"},
    {"TE/1.5", dtComma,
     R"(Field 1 (discount amount) "1.5" is not a number with the decimal comma)"},
    {"D%/10,5", dtDot,
     R"(Field 1 (discount percentage) "10,5" is not a number with the decimal dot)"},
    {"D%/21474836,48", dtComma,
     R"(Field 1 (discount percentage) "21474836,48" does not fit its field (-21474836,47 to 21474836,47))"},
    {"T%/x", dtComma,
     R"(Field 1 (discount percentage) "x" is not a number with the decimal comma)"},
    // CR: payment mode (required, 1 byte before its mapping), amount.
    {"CR", dtComma, "Field 1 (payment mode) is required"},
    {"CR/", dtComma, "Field 1 (payment mode) is required"},
    {"CR//10", dtComma, "Field 1 (payment mode) is required"},
    {"CR/x/10", dtComma, R"(Field 1 (payment mode) "x" is not a whole number)"},
    {"CR/1,0/10", dtComma, R"(Field 1 (payment mode) "1,0" is not a whole number)"},
    {"CR/128/10", dtComma, R"(Field 1 (payment mode) "128" does not fit its field (-127 to 127))"},
    {"CR/-128", dtDot, R"(Field 1 (payment mode) "-128" does not fit its field (-127 to 127))"},
    {"CR/1/1.5", dtComma, R"(Field 2 (amount) "1.5" is not a number with the decimal comma)"},
    {"CR/1/1,5", dtDot, R"(Field 2 (amount) "1,5" is not a number with the decimal dot)"},
    {"CR/1/-5497558138,88", dtComma,
     R"(Field 2 (amount) "-5497558138,88" does not fit its field (-5497558138,87 to 5497558138,87))"},
    // Tables: the number is required for TBL, TCL, TMP; 2 bytes.
    {"TBL", dtComma, "Field 1 (table number) is required"},
    {"TCL", dtComma, "Field 1 (table number) is required"},
    {"TMP", dtComma, "Field 1 (table number) is required"},
    {"TBL/abc", dtComma, R"(Field 1 (table number) "abc" is not a whole number)"},
    {"TCL/x", dtComma, R"(Field 1 (table number) "x" is not a whole number)"},
    {"TMP/1,5", dtComma, R"(Field 1 (table number) "1,5" is not a whole number)"},
    {"TBL/32768", dtComma,
     R"(Field 1 (table number) "32768" does not fit its field (-32767 to 32767))"},
    {"TTR/3/x", dtComma, R"(Field 2 (table number) "x" is not a whole number)"},
    {"TTR/40000", dtDot,
     R"(Field 1 (table number) "40000" does not fit its field (-32767 to 32767))"},
};

// After each refused line the same packer packs CL to exactly the bytes expected for a packer that
// has packed nothing. This shows the failed line took no sale number, and that it added no
// warning.
TEST(PackFields, RefusedFieldsFailTheLineWithoutTakingASaleNumber) {
  for (const TFieldErrorCase& c : kFieldErrorCases) {
    TPacker packer;
    packer.DecimalType = c.decimal;
    std::vector<TPackWarning> warnings;
    EXPECT_EQ(PackError(packer, c.line, &warnings), c.error) << c.line;
    EXPECT_TRUE(warnings.empty()) << c.line;
    TCommandData next = Parse("CL");
    const TPackedList list = packer.PackData(next);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Data, TBytes({0x01, 0x43})) << "after " << c.line;
  }
}

// what() joins these parts as Field N (name) "value" cause, as the tables show.
TEST(PackFields, ErrorCarriesFieldValueAndCause) {
  TPacker packer;
  TCommandData data = Parse("SL/A//1/1/300");
  try {
    packer.PackData(data);
    ADD_FAILURE() << "the item byte 300 was packed";
  } catch (const EPackError& e) {
    EXPECT_EQ(e.FieldNumber(), 5);
    EXPECT_EQ(e.FieldName(), "item byte");
    EXPECT_EQ(e.Value(), "300");
    EXPECT_EQ(e.Cause(), "does not fit its field (0 to 255)");
  }
}

// The report lines and the lines without fields never fail, whatever follows
// their code.
TEST(PackFields, LinesWithoutFieldsIgnoreWhatTheyAreGiven) {
  // A code with no fields, or one only reported, packs without error whatever fields follow it.
  for (const char* line : {"ER/x/y", "CL/x", "QQ/x", "CN/x", "DN/x", "ZZ/x", "XX/x", "XY/1,2.3"}) {
    TPacker packer;
    EXPECT_EQ(PackError(packer, line), "") << line;
  }
}

struct TWarningCase {
  std::string line;
  TDecimalType decimal;
  std::vector<std::string> warnings;
};

// 26 letters, 10 digits and 4 more letters make 40 characters, longer than every text limit
// tested: 38, 32, 16, 48 and 9.
const std::string k40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";

// Each case lists the warnings expected, in field order. Text past a field's limit is cut, and
// characters the register cannot show become "?". Each such character is named, or given as U+XXXX
// when it is the replacement or a control character. An item code stops at its first inner blank,
// but trailing blanks alone warn nothing. Extra decimals are rounded: "1.5e-4" is 0.00015, beyond
// 3 decimals.
const TWarningCase kWarningCases[] = {
    {"SL/COFFEE/5201234567890/2/1,50/1", dtComma, {}},
    {"SL/" + k40, dtComma, {R"(Field 1 (item text) ")" + k40 + R"(" is cut to 38 characters)"}},
    // Only the characters that are sent are looked at.
    {"SL/" + k40.substr(0, 38) + "\u00E9",
     dtComma,
     {R"(Field 1 (item text) ")" + k40.substr(0, 38) + "\u00E9" + R"(" is cut to 38 characters)"}},
    {"SL/caf\u00E9 \u00E9\U0001F600\u2013",
     dtComma,
     {"Field 1 (item text) \"caf\u00E9 \u00E9\U0001F600\u2013\" has characters the register "
      "cannot show (\u00E9, \U0001F600, \u2013); they are sent as \"?\""}},
    {"SL/\uFFFD\x01",
     dtComma,
     {"Field 1 (item text) \"\uFFFD\x01\" has characters the register cannot show (U+FFFD, "
      "U+0001); they are sent as \"?\""}},
    // Greek, the euro, drachma and bullet signs and ASCII are shown.
    {"SL/\u039A\u03B1\u03C6\u03AD \u20AC\u20AF\u2022 \u00A3 ~", dtComma, {}},
    {"SL/A/123 ABC",
     dtComma,
     {R"(Field 2 (item code) "123 ABC" ends at the blank: "ABC" is not sent)"}},
    {"SL/A/123  ", dtComma, {}},
    {"SL/A//1,2345/2,505",
     dtComma,
     {R"(Field 3 (quantity) "1,2345" is rounded to 3 decimals)",
      R"(Field 4 (unit price) "2,505" is rounded to 2 decimals)"}},
    {"SL/A//1.5e-4/2.50", dtDot, {R"(Field 3 (quantity) "1.5e-4" is rounded to 3 decimals)"}},
    {"TE/0,001", dtComma, {R"(Field 1 (discount amount) "0,001" is rounded to 2 decimals)"}},
    {"D%/12,345", dtComma, {R"(Field 1 (discount percentage) "12,345" is rounded to 2 decimals)"}},
    {"CR/1/5/cash payment 12345",
     dtComma,
     {R"(Field 3 (payment text) "cash payment 12345" is cut to 16 characters)"}},
    {"HL/A/" + k40, dtComma, {R"(Field 2 (tail line) ")" + k40 + R"(" is cut to 32 characters)"}},
    {"CMI//" + k40 + k40,
     dtComma,
     {R"(Field 2 (free text line) ")" + k40 + k40 + R"(" is cut to 48 characters)"}},
    {"CMO/x\u00E9",
     dtComma,
     {"Field 1 (custom tail line) \"x\u00E9\" has characters the register cannot show "
      "(\u00E9); they are sent as \"?\""}},
    {"INV/1234567890", dtComma, {R"(Field 1 (invoice text) "1234567890" is cut to 9 characters)"}},
    // A line that fails reports no warnings, only its error.
    {"SL/caf\u00E9//x", dtComma, {}},
};

TEST(PackFields, ChangesALineDoesNotShowAreReported) {
  for (const TWarningCase& c : kWarningCases) {
    TPacker packer;
    packer.DecimalType = c.decimal;
    std::vector<TPackWarning> warnings;
    // The error is ignored here; the last case fails on "x" and must still leave warnings empty.
    PackError(packer, c.line, &warnings);
    EXPECT_EQ(Texts(warnings), c.warnings) << c.line;
  }
}

// Warnings are appended to the vector the caller passes, not cleared, so the second call adds to
// the first call's entry.
TEST(PackFields, WarningsAreAddedToWhatTheCallerHolds) {
  TPacker packer;
  std::vector<TPackWarning> warnings;
  PackError(packer, "SL/" + k40, &warnings);
  PackError(packer, "SL/A/1 2", &warnings);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].FieldNumber, 1);
  EXPECT_EQ(warnings[1].FieldName, "item code");
  EXPECT_EQ(warnings[1].Value, "1 2");
  EXPECT_EQ(warnings[1].Cause, R"(ends at the blank: "2" is not sent)");
}

// Check applies the same rules as PackData and leaves the packer and the
// record as they were.
TEST(PackerCheck, SameErrorsAndWarningsWithoutTakingSaleNumbers) {
  // Both packers keep their default decimal type, so only the cases written for the comma are
  // taken, plus three lines of their own.
  std::vector<std::string> lines = {"ER/5/99", "TE/1,5", "CR/x"};
  for (const TFieldErrorCase& c : kFieldErrorCases)
    if (c.decimal == dtComma) lines.push_back(c.line);
  for (const TWarningCase& c : kWarningCases)
    if (c.decimal == dtComma) lines.push_back(c.line);
  TPacker checker;
  for (const std::string& line : lines) {
    const TCommandData data = Parse(line);
    std::string checkError;
    std::vector<TPackWarning> checkWarnings;
    try {
      checker.Check(data, &checkWarnings);
    } catch (const EPackError& e) {
      checkError = e.what();
    }
    // Check must leave the record's fields as a fresh parse of the same line gives them.
    EXPECT_EQ(data.Datas, Parse(line).Datas) << line;
    TPacker packer;
    std::vector<TPackWarning> packWarnings;
    EXPECT_EQ(checkError, PackError(packer, line, &packWarnings)) << line;
    EXPECT_EQ(Texts(checkWarnings), Texts(packWarnings)) << line;
  }
  // After every Check call the checker still packs CL to the bytes of a packer that has packed
  // nothing, so Check took no sale numbers.
  TCommandData next = Parse("CL");
  EXPECT_EQ(checker.PackData(next)[0].Data, TBytes({0x01, 0x43}));
}

}  // namespace
}  // namespace danvore
