/*
 * Builds and recognises the register's frames: a 16-byte header (start pair, command code, packet
 * number, ECR id, payload length, header checksum), then, when the payload is not empty, the
 * payload and its CRC-16/XMODEM. DoPackBuffer fills a request from hCmd.Command, PackNum and EcrID
 * and leaves its dump in Logstring. DoCheckData finds the first whole frame among gathered bytes
 * and accepts it only when its packet number matches PackNum, its code is bCommand or the
 * error-reply code, and both checks pass. The free functions locate frames in a byte stream so
 * that a caller can drop a rejected frame and check what follows.
 */
#include "link/protocol.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <stdexcept>

namespace danvore {

namespace {

// Each entry is the CRC register after one byte, placed in the high half, goes through the eight
// MSB-first polynomial steps; Crc16Xmodem then handles a whole byte with one lookup.
constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    std::uint16_t crc = static_cast<std::uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    table[byte] = crc;
  }
  return table;
}

// Computed by constexpr evaluation at compile time, so no first-call initialisation is needed.
constexpr std::array<std::uint16_t, 256> kCrcTable = MakeCrcTable();

// Header field offsets, relative to the start byte.
constexpr std::size_t kCodeOffset = 2;
constexpr std::size_t kPackNumOffset = 4;
constexpr std::size_t kEcrIdOffset = 8;
constexpr std::size_t kLengthOffset = 12;
// Byte 15 holds the checksum over bytes 0 to 14; the payload begins right after it, at
// kFrameHeaderSize.
constexpr std::size_t kChecksumOffset = 15;

constexpr const char* kSendPrefix = "Send:";
constexpr const char* kReceivePrefix = "Receive:";

std::uint16_t ReadBE16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>((at[0] << 8) | at[1]);
}

// Multi-byte header fields are big-endian: bytes 01 02 03 04 read as 0x01020304.
std::uint32_t ReadBE32(const std::uint8_t* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) |
         std::uint32_t{at[3]};
}

// Only the low 16 bits of value are written; WriteBE32 relies on this when it passes the whole
// value for the low half.
void WriteBE16(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 8);
  at[1] = static_cast<std::uint8_t>(value);
}

void WriteBE32(std::uint8_t* at, std::uint32_t value) {
  WriteBE16(at, value >> 16);
  WriteBE16(at + 2, value);
}

// Sizes the string once and fills three characters per byte, so the dump ends with a space; bytes
// 0xAA 0x03 append "AA 03 ".
void AppendHex(std::string& out, const std::uint8_t* data, std::size_t length) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const std::size_t start = out.size();
  out.resize(start + 3 * length);
  char* cursor = out.data() + start;
  for (std::size_t i = 0; i < length; ++i) {
    *cursor++ = kDigits[data[i] >> 4];
    *cursor++ = kDigits[data[i] & 0x0F];
    *cursor++ = ' ';
  }
}

// Rebuilds `line` as prefix + dump in place, so a long-lived Logstring keeps
// its storage from one check to the next.
void SetDumpLine(std::string& line, const char* prefix, const std::uint8_t* data,
                 std::size_t length) {
  line.assign(prefix);
  line.reserve(line.size() + 3 * length);
  AppendHex(line, data, length);
}

}  // namespace

// The search stops one byte short of the end because a first start byte there has nothing to pair
// with; a 0xAA not followed by 0x03 is skipped and the search resumes one byte on, so AA AA 03
// gives 1.
std::size_t FrameStart(const std::uint8_t* data, std::size_t length) {
  std::size_t pos = 0;
  while (length >= 2 && pos < length - 1) {
    const void* hit = std::memchr(data + pos, kFrameStart1, length - 1 - pos);
    if (hit == nullptr) break;
    pos = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - data);
    if (data[pos + 1] == kFrameStart2) return pos;
    ++pos;
  }
  return length;
}

// A zero length field means a header-only frame with no CRC; a length of 5 gives 16 + 5 + 2 = 23
// bytes.
std::size_t FrameSize(const std::uint8_t* header) {
  const std::size_t length = ReadBE16(header + kLengthOffset);
  return kFrameHeaderSize + (length > 0 ? length + kFrameCrcSize : 0);
}

// MSB first: the high byte of the running CRC XORed with the next data byte picks a table entry,
// which is XORed into the CRC shifted left by eight. Empty input gives 0.
std::uint16_t Crc16Xmodem(const std::uint8_t* data, std::size_t length) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    crc = static_cast<std::uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ data[i]) & 0xFF]);
  }
  return crc;
}

std::string BytesToHex(const std::uint8_t* data, std::size_t length) {
  std::string text;
  AppendHex(text, data, length);
  return text;
}

std::string BytesToHex(const TBytes& data) {
  return BytesToHex(data.data(), data.size());
}

// Reads only the first 15 bytes, so it can run over a frame whose checksum byte is not yet set, as
// DoPackBuffer does.
std::uint8_t HeaderChecksum(const std::uint8_t* header) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < kChecksumOffset; ++i)
    sum += header[i];
  return static_cast<std::uint8_t>(sum);
}

std::size_t RejectedFrameEnd(const std::uint8_t* gathered, std::size_t size) {
  const std::size_t start = FrameStart(gathered, size);
  if (start >= size) return size;
  const std::uint8_t* header = gathered + start;
  if (size - start < kFrameHeaderSize || HeaderChecksum(header) != header[kChecksumOffset])
    return start + 2;
  // Clamped to what was gathered, so a frame not yet all there drops everything from its start on.
  return std::min(start + FrameSize(header), size);
}

std::size_t RejectedFrameEnd(const TBytes& gathered) {
  return RejectedFrameEnd(gathered.data(), gathered.size());
}

std::optional<TFrameSpan> WholeFrame(const std::uint8_t* data, std::size_t length) {
  if (length < kFrameHeaderSize) return std::nullopt;
  const std::size_t start = FrameStart(data, length);
  // A whole 16-byte header must follow the start before its length field can be read.
  if (start == length || length - start < kFrameHeaderSize) return std::nullopt;
  const std::size_t size = FrameSize(data + start);
  if (length - start < size) return std::nullopt;
  return TFrameSpan{start, size};
}

// Only the low 32 bits are kept, so "-1" gives 4294967295.
std::uint32_t EcrIdValue(const std::string& text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return 0;
  return static_cast<std::uint32_t>(value);
}

TProtocol::TProtocol(const TEcrCommands* ACommands) : Commands(ACommands) {}

int TProtocol::PackBuffer(const TBytes& source, int Len, TBytes& Buffer) {
  return DoPackBuffer(source, Len, Buffer);
}

TCheckCode TProtocol::CheckData(const std::uint8_t* Buf, std::size_t BufLen, TBytes& Buffer) {
  return DoCheckData(Buf, BufLen, Buffer);
}

TCheckCode TProtocol::CheckData(const TBytes& Stream, TBytes& Buffer) {
  if (Stream.empty()) return ccEDataLen;
  return DoCheckData(Stream.data(), Stream.size(), Buffer);
}

// A Len of 3 builds 16 + 3 + 2 = 21 bytes; a Len of 0 builds the header alone with no CRC,
// matching FrameSize.
int TProtocol::DoPackBuffer(const TBytes& source, int Len, TBytes& Buffer) {
  const std::size_t length = Len > 0 ? static_cast<std::size_t>(Len) : 0;
  if (length > source.size() || length > kMaxPayloadSize) {
    throw std::length_error("payload length out of range");
  }
  const std::size_t size =
      length == 0 ? kFrameHeaderSize : length + kFrameHeaderSize + kFrameCrcSize;
  Buffer.assign(size, 0);
  std::uint8_t* frame = Buffer.data();
  frame[0] = kFrameStart1;
  frame[1] = kFrameStart2;
  WriteBE16(frame + kCodeOffset, hCmd.Command);
  WriteBE32(frame + kPackNumOffset, PackNum);
  WriteBE32(frame + kEcrIdOffset, EcrIdValue(EcrID));
  WriteBE16(frame + kLengthOffset, static_cast<std::uint32_t>(length));
  // Written after every other header field, since it sums them.
  frame[kChecksumOffset] = HeaderChecksum(frame);
  ErrCode = 0;
  if (length > 0) {
    std::memcpy(frame + kFrameHeaderSize, source.data(), length);
    // The CRC covers the payload only, not the header, and follows it high byte first.
    WriteBE16(frame + kFrameHeaderSize + length, Crc16Xmodem(source.data(), length));
  }
  SetDumpLine(Logstring, kSendPrefix, frame, size);
  return static_cast<int>(size);
}

// The order of the steps matters: a stale packet number is rejected before
// the reply's id and code are recorded, and an error reply still has to
// pass the checksum and CRC before it counts.
TCheckCode TProtocol::DoCheckData(const std::uint8_t* Buf, std::size_t BufLen, TBytes& Buffer) {
  // Reset at every check, so a check finding no frame or a code missing from Commands leaves
  // csOnline rather than the last reply's status.
  Status = csOnline;
  if (DumpOnCheck) SetDumpLine(Logstring, kReceivePrefix, Buf, BufLen);
  const std::optional<TFrameSpan> span = WholeFrame(Buf, BufLen);
  if (!span) return ccEDataLen;
  const std::uint8_t* frame = Buf + span->Start;
  const std::size_t length = ReadBE16(frame + kLengthOffset);
  // Buffer takes the payload length even when a later step rejects the frame; its bytes are copied
  // only after the code and header checksum have passed.
  Buffer.resize(length);
  if (ReadBE32(frame + kPackNumOffset) != PackNum) return ccEProtocol;
  EcrID = std::to_string(ReadBE32(frame + kEcrIdOffset));
  Command = ReadBE16(frame + kCodeOffset);
  if (Commands != nullptr) {
    if (const TEcrCommand* row = Commands->FindByCommand(Command)) Status = row->Status;
  }
  const bool errorReply = Command == kErrorReplyCode;
  // A reply with another code does not answer the command sent (bCommand) and is rejected.
  if (!errorReply && Command != bCommand) return ccEProtocol;
  if (HeaderChecksum(frame) != frame[kChecksumOffset]) return ccEProtocol;
  if (length > 0) {
    const std::uint8_t* payload = frame + kFrameHeaderSize;
    std::memcpy(Buffer.data(), payload, length);
    if (Crc16Xmodem(payload, length) != ReadBE16(payload + length)) return ccEProtocol;
  }
  // An error reply that passes every check gives ccEEcr with its payload in Buffer for the caller
  // to decode.
  return errorReply ? ccEEcr : ccOK;
}

}  // namespace danvore
