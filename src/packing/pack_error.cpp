/*
 * Builds the one message format shared by errors and warnings, and the exception that keeps each
 * part of it.
 */
#include "packing/pack_error.h"

#include <string>

namespace danvore {

std::string FieldMessage(TFieldName Field, const std::string& Value, const std::string& Cause) {
  // Built by concatenation: a value may hold any byte, a NUL included.
  std::string text = "Field " + std::to_string(Field.Number) + " (" + Field.Name + ")";
  if (!Value.empty()) text += " \"" + Value + "\"";
  return text + " " + Cause;
}

EPackError::EPackError(TFieldName Field, std::string Value, std::string Cause)
    : std::runtime_error(FieldMessage(Field, Value, Cause)),
      FFieldNumber(Field.Number),
      FFieldName(Field.Name),
      FValue(std::move(Value)),
      FCause(std::move(Cause)) {}

std::string TPackWarning::Text() const {
  // The TFieldName borrows FieldName's buffer, which is valid only during this call.
  return FieldMessage({FieldNumber, FieldName.c_str()}, Value, Cause);
}

}  // namespace danvore
