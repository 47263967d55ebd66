// What the packer says about a field of a command line: an error that stops
// the line, or a warning about a change the line does not show.
#pragma once

#include <stdexcept>
#include <string>

namespace danvore {

// A field as messages name it: its number on the line (1 is the first field
// after the line code) and what it holds ("unit price").
struct TFieldName {
  int Number;
  const char* Name;
};

// A line that cannot be packed; nothing has been packed for it. what() is
// the text the error answer shows after the line's tag, for example
//   Field 4 (unit price) "2.50" is not a number with the decimal comma
//   Field 1 (payment mode) is required
class EPackError : public std::runtime_error {
 public:
  // An empty value is left out of the message.
  EPackError(TFieldName Field, std::string Value, std::string Cause);

  int FieldNumber() const { return FFieldNumber; }
  const std::string& FieldName() const { return FFieldName; }
  const std::string& Value() const { return FValue; }
  const std::string& Cause() const { return FCause; }

 private:
  int FFieldNumber;
  std::string FFieldName;
  std::string FValue;
  std::string FCause;
};

// A field that is sent otherwise than the line wrote it: text cut to its
// width, characters sent as "?", an item code ended at a blank, a number
// rounded to the decimals of its field.
struct TPackWarning {
  int FieldNumber = 0;
  std::string FieldName;
  std::string Value;
  std::string Cause;
  // Field 1 (item text) "..." is cut to 38 characters
  std::string Text() const;
};

// "Field <n> (<name>)", then the value in double quotes unless it is empty,
// then the cause.
std::string FieldMessage(TFieldName Field, const std::string& Value, const std::string& Cause);

}  // namespace danvore
