// What the result box of a manual operation says: "OK", or the failure with
// its cause where one is known.
#pragma once

#include <string>

#include "core/result.h"

namespace danvore::ui {

// A short explanation of a register error number ("ΛAΘOΣ n"); empty when
// the number is not known.
std::string RegisterErrorHint(int Number);

// "OK" on success. Otherwise the result's message, the register's own text
// first, then on a line of its own the cause where one is known: what the
// register's error number means, or that the register did not answer or
// could not be reached.
std::string OutcomeText(const TResult& Result);

}  // namespace danvore::ui
