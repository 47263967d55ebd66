// The link's own transport with a hook before every frame it writes: shared
// by the worker tests and the benchmarks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "link/transport.h"
#include "support/register_frame.h"

namespace danvore::test {

// The link's own transport with a hook that runs before every frame is
// written, with the frame's command code: a test can change the register
// between two requests or hold the worker at a chosen request.
class THookTransport : public ITransport {
 public:
  using THook = std::function<void(std::uint16_t code)>;
  THookTransport(std::unique_ptr<ITransport> inner, THook hook)
      : FInner(std::move(inner)), FHook(std::move(hook)) {}
  void Open() override { FInner->Open(); }
  void Close() noexcept override { FInner->Close(); }
  void WriteFrame(const TWriteArgs& Args) override {
    if (Args.Buffer.size() >= 4) FHook(FrameCode(Args.Buffer));
    FInner->WriteFrame(Args);
  }
  TBytes ReadAvailable() override { return FInner->ReadAvailable(); }
  TBytes TakeWaiting(std::size_t MaxBytes) override { return FInner->TakeWaiting(MaxBytes); }
  void SetReplyCheck(TReplyCheck Check) override { FInner->SetReplyCheck(std::move(Check)); }

 private:
  std::unique_ptr<ITransport> FInner;
  THook FHook;
};

}  // namespace danvore::test
