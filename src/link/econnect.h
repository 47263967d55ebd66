// EConnect: every transport failure inside the link.
#pragma once

#include <stdexcept>
#include <string>

namespace danvore {

class EConnect : public std::runtime_error {
 public:
  // Without a message: the system text of error 1167 (device not connected).
  EConnect();
  explicit EConnect(const std::string& AMessage);
};

// A write refused before any byte of the frame left (the device is not
// there, the application is shutting down): the register cannot have
// received the frame, so writing it again cannot repeat its effect.
class ENotSent : public EConnect {
 public:
  using EConnect::EConnect;
};

}  // namespace danvore
