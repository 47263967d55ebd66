// Fields of the register's payloads: big-endian numbers, sign and magnitude
// for signed ones (the top bit of the first byte), and texts in the
// register's Greek character set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/bytes.h"

namespace danvore::sim {

std::uint64_t ReadUnsigned(const TBytes& p, std::size_t offset, std::size_t size);
std::int64_t ReadSigned(const TBytes& p, std::size_t offset, std::size_t size);
void WriteUnsigned(TBytes& p, std::size_t offset, std::size_t size, std::uint64_t value);
void WriteSigned(TBytes& p, std::size_t offset, std::size_t size, std::int64_t value);
// The text of a field; it ends at the first zero byte.
std::string FieldText(const TBytes& p, std::size_t offset, std::size_t size);
// A text field that was never written (first byte zero) is absent.
bool FieldPresent(const TBytes& p, std::size_t offset);

}  // namespace danvore::sim
