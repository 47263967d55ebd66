/*
 * Reads and writes typed fields in register byte buffers by choosing a per-type decoder or encoder
 * from the data type, then moving the caller's position past the field. BufToData and DataToBuf
 * work on the caller's buffer in place. The Arr variants first copy the field into a buffer of its
 * own: the bytes for a read, or a zero-filled field for a write that is then copied back. Advance
 * moves the position only while Isinclen is set. The Greek text helpers build on DecodeGreecAsc
 * and GreekByteOf, and GccEncode hands out one shared instance with the default flags.
 */
#include "encoding/codec.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "encoding/byte_access.h"
#include "encoding/greek_charset.h"
#include "platform/utf.h"

namespace danvore {

FieldValue TccEncode::BufToData(TDCDataType sType, const TBytes& Buf, int& iStartPos, int iLen,
                                int iDec) const {
  // The decoder gets the position before Advance moves it, so it reads from the field's start.
  FieldValue result = Decode(sType, Buf, iStartPos, iLen, iDec);
  Advance(iStartPos, iLen);
  return result;
}

FieldValue TccEncode::BufToDataArr(TDCDataType sType, const TBytes& Buf, int& iStartPos, int iLen,
                                   int iDec) const {
  // The decoder sees only the field: bytes after it read as zeros. Copying
  // just the part inside the buffer gives the same zeros without
  // allocating for a field that runs past the end.
  const std::int64_t start = iStartPos;
  // Example: with a 10-byte buffer, start 8 and iLen 4, only 2 bytes are copied; with start 12 the
  // count would be -2 and is raised to 0.
  const std::int64_t available = std::max<std::int64_t>(
      0, std::min<std::int64_t>(iLen, static_cast<std::int64_t>(Buf.size()) - start));
  TBytes field(static_cast<std::size_t>(available));
  for (std::int64_t i = 0; i < available; ++i) {
    field[static_cast<std::size_t>(i)] = detail::ReadByte(Buf, start + i);
  }
  // The copied field starts at 0, and the decoder still gets the full iLen, so the bytes missing
  // past the copy read as zero.
  FieldValue result = Decode(sType, field, 0, iLen, iDec);
  Advance(iStartPos, iLen);
  return result;
}

bool TccEncode::DataToBuf(TDCDataType sType, const FieldValue& sVal, TBytes& Buf, int& iStartPos,
                          int iLen, int iDec) const {
  const bool result = Encode(sType, sVal, Buf, iStartPos, iLen, iDec);
  Advance(iStartPos, iLen);
  return result;
}

bool TccEncode::DataToBufArr(TDCDataType sType, const FieldValue& sVal, TBytes& Buf, int& iStartPos,
                             int iLen, int iDec) const {
  // A negative iLen gives an empty field that writes nothing. Every byte of the field is copied
  // back, so bytes the encoder did not set overwrite the buffer with zeros.
  TBytes field(static_cast<std::size_t>(std::max(iLen, 0)));
  const bool result = Encode(sType, sVal, field, 0, iLen, iDec);
  for (std::size_t i = 0; i < field.size(); ++i) {
    detail::WriteByte(Buf, static_cast<std::int64_t>(iStartPos) + static_cast<std::int64_t>(i),
                      field[i]);
  }
  Advance(iStartPos, iLen);
  return result;
}

std::string TccEncode::TransToGreec(const std::string& Source) const {
  return Source;
}

bool TccEncode::TransFileToGreec(TBytes& Stream) const {
  if (Stream.empty()) return false;
  try {
    // GreekText takes an int length, so a stream over INT_MAX bytes is decoded only up to that
    // length.
    const int size =
        static_cast<int>(std::min<std::size_t>(Stream.size(), std::numeric_limits<int>::max()));
    const std::string text = GreekText(Stream, 0, size);
    // All-zero or whitespace-only input decodes to empty text; false is then returned and Stream
    // is left as it was.
    if (text.empty()) return false;
    Stream.assign(text.begin(), text.end());
    Stream.push_back(0);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string TccEncode::GreekText(const TBytes& Buf, int pos, int len) const {
  return DecodeGreecAsc(Buf, pos, len).AsText();
}

TBytes TccEncode::GreekBytes(const std::string& text) const {
  // Each code point becomes exactly one byte, so the byte count equals the character count and not
  // the UTF-8 length.
  const std::u32string characters = platform::Utf8ToUtf32(text);
  TBytes bytes;
  bytes.reserve(characters.size());
  for (const char32_t character : characters)
    bytes.push_back(GreekByteOf(character));
  return bytes;
}

FieldValue TccEncode::Decode(TDCDataType sType, const TBytes& Buf, int iStartPos, int iLen,
                             int iDec) const {
  switch (sType) {
    case dtBCD:
      return DecodeBCD(Buf, iStartPos, iLen);
    case dtBCDE:
      return DecodeBCDE(Buf, iStartPos, iLen);
    case dtBIN:
      return DecodeBIN(Buf, iStartPos, iLen, iDec);
    case dtASC:
      return DecodeASC(Buf, iStartPos, iLen);
    case dtDATETIME:
      return DecodeDATETIME(Buf, iStartPos);
    case dtDATE:
      return DecodeDATE(Buf, iStartPos);
    case dtTIME:
      return DecodeTIME(Buf, iStartPos, iLen);
    case dtDOUBLE:
      return DecodeDOUBLE(Buf, iStartPos, iDec);
    case dtDBCD:
      return DecodeDBCD(Buf, iStartPos, iLen);
    case dtIP:
      return DecodeIP(Buf, iStartPos);
    case dtGreecAsc:
      return DecodeGreecAsc(Buf, iStartPos, iLen);
  }
  // Reached only for a value outside the enum; it gives empty text.
  return FieldValue(std::string());
}

bool TccEncode::Encode(TDCDataType sType, const FieldValue& sVal, TBytes& Buf, int iStartPos,
                       int iLen, int iDec) const {
  switch (sType) {
    case dtBCD:
      return EncodeBCD(sVal, Buf, iStartPos, iLen);
    case dtBCDE:
      return EncodeBCDE(sVal, Buf, iStartPos, iLen);
    case dtBIN:
      return EncodeBIN(sVal, Buf, iStartPos, iLen, iDec);
    case dtASC:
      return EncodeASC(sVal, Buf, iStartPos, iLen);
    case dtDATETIME:
      return EncodeDATETIME(sVal, Buf, iStartPos, iLen);
    case dtDATE:
      return EncodeDATE(sVal, Buf, iStartPos, iLen);
    case dtDOUBLE:
      return EncodeDOUBLE(sVal, Buf, iStartPos, iDec);
    case dtDBCD:
      return EncodeDBCD(sVal, Buf, iStartPos, iLen);
    case dtGreecAsc:
      return EncodeGreecAsc(sVal, Buf, iStartPos, iLen);
    // TIME and IP fields have no encoder, so nothing is written and false is returned.
    case dtTIME:
    case dtIP:
      break;
  }
  return false;
}

void TccEncode::Advance(int& iStartPos, int iLen) const {
  // With Isinclen off the position stays put, so the caller keeps pointing at the same field.
  if (!Isinclen) return;
  // The sum is taken in 64 bits and then clamped, so INT_MAX - 1 plus a length of 4 gives INT_MAX
  // instead of overflowing.
  const std::int64_t next = static_cast<std::int64_t>(iStartPos) + iLen;
  iStartPos = static_cast<int>(std::clamp<std::int64_t>(next, std::numeric_limits<int>::min(),
                                                        std::numeric_limits<int>::max()));
}

const TccEncode& GccEncode() {
  // A function-local static is built once, on the first call, and shared by every later caller.
  static const TccEncode instance;
  return instance;
}

}  // namespace danvore
