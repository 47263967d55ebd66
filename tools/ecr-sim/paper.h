// The register's paper: lines of a fixed width with text on the left and an
// amount on the right, and the money and quantity texts printed on them.
#pragma once

#include <cstdint>
#include <string>

namespace danvore::sim {

// One printed line with its line end; `right` is pushed to the right edge.
std::string PaperLine(const std::string& left, const std::string& right = std::string());
// The line that ends every receipt and report.
std::string PaperSeparator();
// "12.50", "-0.05": cents as money text.
std::string FormatAmount(std::int64_t cents);
// "2.000": thousandths as quantity text.
std::string FormatQuantity(std::int64_t thousandths);

}  // namespace danvore::sim
