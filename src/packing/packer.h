// TPacker: turns one parsed line into the register commands that carry it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "packing/command_data.h"

namespace danvore {

enum TSaleType : std::uint8_t {
  stVoid = 0,
  stEc,
  stSubtotal,
  stTicket,
  stDiscountRE,
  stDiscount,
  stPayment,
  stPLUSale,
  stPLUReturn,
  stPLUVoid,
  stDepSale,
  stDepReturn,
  stDepVoid,
  stCancelEndDaily,
  stSelEndDaily,
};
extern const char* const SaleTypeLetters[15];

enum TDecimalType : std::uint8_t { dtComma = 0, dtDot = 1 };

enum TUploadReportMode : std::uint8_t {
  umZDailyReport = 0,
  umXDailyReport,
  umDayCJReport,
  umZPLUReport,
  umXPLUReport,
  umDepReport,
  umGroupReport,
  umPLUCJReport,
  umClerkReport,
  umClerkCJReport,
};

struct TPackedData {
  TPackedData() = default;
  TPackedData(std::uint32_t ACommandID, std::size_t ADataLen)
      : Command(ACommandID), Data(ADataLen, 0) {}
  void Clear() {
    Command = 0;
    Data.clear();
  }
  std::uint32_t Command = 0;
  TBytes Data;
};

using TPackedList = std::vector<TPackedData>;

class TFieldReader;
struct TPackWarning;

class TPacker {
 public:
  // Throws EPackError (packing/pack_error.h) for a line that cannot be
  // packed: a required field missing, a number that does not parse or does
  // not fit its field, an item code that cannot be written. Nothing is packed
  // for such a line and it takes no sale number. The changes that a line
  // which packs does not show (text cut, characters sent as "?", ...) are
  // appended to `Warnings` when it is given.
  TPackedList PackData(TCommandData& CommandData, std::vector<TPackWarning>* Warnings = nullptr);
  // The same rules without packing: throws what PackData would throw and adds
  // the same warnings, but takes no sale number and changes nothing.
  void Check(const TCommandData& CommandData, std::vector<TPackWarning>* Warnings) const;

  TPackedData PackTailMsgData(const std::vector<std::string>& Datas);
  TPackedData PackClerkData(const std::vector<std::string>& Datas);
  TPackedData PackSalePLUData(TSaleType SaleType, const std::vector<std::string>& Datas);
  // Throws std::invalid_argument (system text of error 87) for a sale type
  // other than stDiscount and stDiscountRE.
  TPackedData PackDisCountData(TSaleType SaleType, const std::vector<std::string>& Datas);
  TPackedData PackSubTotalData(TSaleType SaleType);
  TPackedData PackPayMentData(const std::vector<std::string>& Datas);
  TPackedData PackFreeTextData(const std::vector<std::string>& Datas);
  TPackedData PackFreeTextData(std::uint32_t CommandID, const std::vector<std::string>& Datas);
  TPackedData PackCustomTailData(const std::vector<std::string>& Datas);
  TPackedData PackOpenDrawerData();
  TPackedData PackPrintReportData(const std::string& Command);
  TPackedData PackConnectData();
  TPackedData PackDisConnectData();
  TPackedData PackInvoiceData(const std::vector<std::string>& Datas);
  TPackedData PackTableData(const std::vector<std::string>& Datas);
  TPackedData PackTableTransferData(const std::vector<std::string>& Datas);
  TPackedData PackCloseTableData(const std::vector<std::string>& Datas);
  TPackedData PackCloseTempTableData(const std::vector<std::string>& Datas);

  TDecimalType DecimalType = dtComma;

 private:
  void PackItems(TCommandData& CommandData, TPackedList& List);
  TPackedData PackTableNumber(std::uint32_t CommandID, const std::vector<std::string>& Datas);
  double ReadDiscount(TSaleType SaleType, const std::vector<std::string>& Datas) const;
  TPackedData DiscountItem(TSaleType SaleType, double Value);
  TFieldReader Fields(const std::vector<std::string>& Datas) const;
  std::uint8_t NextSaleNum();

  std::uint8_t FSaleNum = 0;
  // Where the fields of the line in hand report their changes; set only
  // while PackData runs.
  std::vector<TPackWarning>* FWarnings = nullptr;
};

}  // namespace danvore
