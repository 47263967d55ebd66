// The register on a serial port.
#pragma once

#include <utility>

#include "core/result.h"
#include "link/transport.h"
#include "platform/serial.h"

namespace danvore {

class TSerialTransport : public ITransport {
 public:
  // Host: the port name; Port: the baud rate.
  explicit TSerialTransport(const TConnParams& Params);

  void Open() override;
  void Close() noexcept override;
  void WriteFrame(const TWriteArgs& Args) override;
  // Everything that arrives until more than 70 ms pass without a new byte;
  // once the bytes hold a whole reply (SetReplyCheck), until the line has
  // been quiet for three character times (at least 1 ms).
  TBytes ReadAvailable() override;
  TBytes TakeWaiting(std::size_t MaxBytes) override;
  void SetReplyCheck(TReplyCheck Check) override { FReplyCheck = std::move(Check); }

 private:
  // Milliseconds of quiet that end a read holding a whole reply.
  int ReplyTailMs() const;

  TConnParams FParams;
  platform::TSerialPort FPort;
  TReplyCheck FReplyCheck;
};

}  // namespace danvore
