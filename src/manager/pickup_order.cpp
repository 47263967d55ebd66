/*
 * Gives command file names in pickup order. PickupBefore compares them byte by byte with ASCII
 * letters folded to upper case. TPickupQueue keeps the names in a heap built on the reversed
 * comparison, so the heap's top is always the name that sorts first.
 */
#include "manager/pickup_order.h"

#include <algorithm>
#include <utility>

namespace danvore {

namespace {

unsigned char UpperAscii(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

// The heap keeps the name that comes first at its top.
bool PickupAfter(const std::string& Left, const std::string& Right) {
  return PickupBefore(Right, Left);
}

}  // namespace

bool PickupBefore(std::string_view Left, std::string_view Right) {
  const std::size_t common = std::min(Left.size(), Right.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char left = UpperAscii(Left[i]);
    const unsigned char right = UpperAscii(Right[i]);
    if (left != right) return left < right;
  }
  // When the shorter name matches the start of the longer one, the shorter goes first: "a" comes
  // before "a1".
  if (Left.size() != Right.size()) return Left.size() < Right.size();
  return Left < Right;
}

TPickupQueue::TPickupQueue(std::vector<std::string> Names) : FNames(std::move(Names)) {
  std::make_heap(FNames.begin(), FNames.end(), PickupAfter);
}

// The queue must not be empty. pop_heap moves the first name to the back, and it is moved out from
// there.
std::string TPickupQueue::Next() {
  std::pop_heap(FNames.begin(), FNames.end(), PickupAfter);
  std::string name = std::move(FNames.back());
  FNames.pop_back();
  return name;
}

}  // namespace danvore
