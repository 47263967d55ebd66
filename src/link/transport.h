// One small interface for the three transports, so the link and the tests
// can swap a real port for a fake. Every failure raises EConnect.
#pragma once

#include <cstddef>
#include <functional>

#include "core/bytes.h"

namespace danvore {

struct TWriteArgs {
  TBytes Buffer;
  int Count = 0;
  int TimeOut = 0;
};

// Whether the bytes of the read in progress, behind those the link already
// gathered, hold a whole reply that passes the frame checks and answers the
// request in flight.
using TReplyCheck = std::function<bool(const TBytes& Read)>;

class ITransport {
 public:
  virtual ~ITransport() = default;
  virtual void Open() = 0;
  virtual void Close() noexcept = 0;
  // Raises ENotSent when it refuses before any byte left (device absent,
  // application stopping); any other failure may have put bytes on the wire.
  virtual void WriteFrame(const TWriteArgs& Args) = 0;
  // What arrives in one read step, possibly nothing.
  virtual TBytes ReadAvailable() = 0;
  // What has already arrived, at most MaxBytes, without waiting for more.
  virtual TBytes TakeWaiting(std::size_t MaxBytes) = 0;
  // Given by the link when it opens the transport: a transport whose reads
  // end on a quiet line may end one as soon as a whole reply is there. The
  // others need not keep it.
  virtual void SetReplyCheck(TReplyCheck Check) { static_cast<void>(Check); }
};

}  // namespace danvore
