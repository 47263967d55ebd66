// The order in which the worker takes command files: by name, ordinal and
// without regard to case (ASCII letters compared as upper case, every other
// byte by its value), as an NTFS folder lists its files; names that differ
// only in case follow in byte order. "A.txt" < "a10.txt" < "a2.txt" <
// "b.txt": numbered files come in sequence when their numbers have the same
// width.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace danvore {

bool PickupBefore(std::string_view Left, std::string_view Right);

// Gives the names one at a time in pickup order. The first one costs one
// pass over the names, each further one a logarithmic step: the worker
// usually takes the first of many waiting files.
class TPickupQueue {
 public:
  explicit TPickupQueue(std::vector<std::string> Names);
  bool Empty() const { return FNames.empty(); }
  std::string Next();

 private:
  std::vector<std::string> FNames;
};

}  // namespace danvore
