// Reads the fields of one command line by the rules of the register's
// fields: a field that cannot be sent raises EPackError, one that is sent
// otherwise than the line wrote it adds a warning.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packing/pack_error.h"
#include "packing/packer.h"

namespace danvore {

class TFieldReader {
 public:
  // `Warnings` may be null: the changes are then not reported.
  TFieldReader(const std::vector<std::string>& Datas, TDecimalType Decimal,
               std::vector<TPackWarning>* Warnings)
      : FDatas(Datas), FDecimal(Decimal), FWarnings(Warnings) {}

  // The field's text; null when the line has fewer fields.
  const std::string* Find(int Number) const;
  // Present, or "is required".
  void RequirePresent(TFieldName Field) const;
  // Present and not empty, or "is required".
  void RequireValue(TFieldName Field) const;

  // A number for a sign-magnitude binary field of `Len` bytes with `Dec`
  // implied decimals; missing or empty gives 0. Warns when the number has
  // more decimals than the field keeps.
  double Decimal(TFieldName Field, int Len, int Dec) const;
  // A whole number from Min to Max; missing or empty gives 0.
  std::int64_t Whole(TFieldName Field, std::int64_t Min, std::int64_t Max) const;
  // The text of a field of `Width` characters in the register's character
  // set (empty when missing). Warns when it is cut or holds characters the
  // register cannot show.
  std::string Text(TFieldName Field, int Width) const;
  // The digits of an item code of at most `MaxDigits` digits (empty when
  // missing). Blanks in front are skipped; a blank ends the code, and what
  // follows it is dropped with a warning.
  std::string ItemCode(TFieldName Field, std::size_t MaxDigits) const;

 private:
  void Warn(TFieldName Field, const std::string& Value, std::string Cause) const;

  const std::vector<std::string>& FDatas;
  TDecimalType FDecimal;
  std::vector<TPackWarning>* FWarnings;
};

// The largest magnitude a sign-magnitude binary field of `Len` bytes holds:
// the top bit of its first byte is the sign.
std::int64_t SignedFieldLimit(int Len);

}  // namespace danvore
