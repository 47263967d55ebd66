/*
 * Reads and writes big-endian and sign-magnitude number fields in place within a payload, and
 * reads its text fields.
 */
#include "ecr-sim/payload_fields.h"

#include "encoding/codec.h"

namespace danvore::sim {

std::uint64_t ReadUnsigned(const TBytes& p, std::size_t offset, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i)
    value = (value << 8) | p[offset + i];
  return value;
}

std::int64_t ReadSigned(const TBytes& p, std::size_t offset, std::size_t size) {
  const bool negative = (p[offset] & 0x80) != 0;
  // The mask clears the top bit of the first byte, so the 2 bytes 80 05 read as -5.
  const std::uint64_t value = ReadUnsigned(p, offset, size) & ~(0x80ULL << (8 * (size - 1)));
  return negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
}

void WriteUnsigned(TBytes& p, std::size_t offset, std::size_t size, std::uint64_t value) {
  for (std::size_t i = 0; i < size; ++i) {
    // The last byte gets the lowest bits; bits above size bytes are dropped.
    p[offset + size - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

void WriteSigned(TBytes& p, std::size_t offset, std::size_t size, std::int64_t value) {
  WriteUnsigned(p, offset, size, static_cast<std::uint64_t>(value < 0 ? -value : value));
  // The sign bit is set after the magnitude is written, so -5 in 2 bytes becomes 80 05, which
  // ReadSigned reads back.
  if (value < 0) p[offset] |= 0x80;
}

std::string FieldText(const TBytes& p, std::size_t offset, std::size_t size) {
  return GccEncode().GreekText(p, static_cast<int>(offset), static_cast<int>(size));
}

bool FieldPresent(const TBytes& p, std::size_t offset) {
  return p[offset] != 0;
}

}  // namespace danvore::sim
