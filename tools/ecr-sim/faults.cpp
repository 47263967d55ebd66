/*
 * Holds the faults armed for the simulator and turns them into one TFaultDecision per arriving
 * request. Setters fill plain counters (delay, drop, stale, garbage, split, close-after), per-id
 * refusal queues and per-id TArmed queues. Decide consumes these in a fixed order for each request
 * id, and Describe lists what is still armed. Take is the shared step for every per-id queue: the
 * front entry of an id counts down its Skip and strikes when it reaches zero. Clear puts every
 * field back to its default.
 */
#include "ecr-sim/faults.h"

namespace danvore::sim {

void TFaultPlan::AddStale(int count, int gapMs) {
  // Counts add up across calls, but the gap is replaced, so the last gap given applies to every
  // stale reply still pending.
  FStale += count;
  FStaleGapMs = gapMs;
}

void TFaultPlan::AddSplit(int gapMs, int count) {
  FSplit += count;
  FSplitGapMs = gapMs;
}

void TFaultPlan::Refuse(int id, int error, bool feForm) {
  // Refusals for one id queue in the order given, and Decide uses up the front one for each
  // request of that id.
  FRefusals[id].push_back(TRefusal{error, feForm});
}

void TFaultPlan::Clear() {
  *this = TFaultPlan{};
}

std::optional<TFaultPlan::TAimed> TFaultPlan::Take(TArmed& armed, int id) {
  const auto found = armed.find(id);
  if (found == armed.end()) return std::nullopt;
  std::deque<TAimed>& queue = found->second;
  // Only the front entry counts down, so an entry behind it starts counting only after the front
  // one strikes. Example: ExecuteThenDrop(10004, 3) stores Skip 2, so the next two 10004 requests
  // pass and the third is struck.
  if (queue.front().Skip > 0) {
    --queue.front().Skip;
    return std::nullopt;
  }
  const TAimed struck = queue.front();
  queue.pop_front();
  // Erasing a queue once it is empty keeps every front() call here and in Describe on a non-empty
  // queue.
  if (queue.empty()) armed.erase(found);
  return struck;
}

// "exec-drop 10004 x2 after 1"; a late reply adds the pause of each entry.
void TFaultPlan::Describe(const char* name, const TArmed& armed, std::string& text) {
  for (const auto& [id, queue] : armed) {
    text += std::string(name) + " " + std::to_string(id) + " x" + std::to_string(queue.size());
    // Only the front entry's remaining Skip is shown; entries behind it start their own count
    // after it fires.
    if (queue.front().Skip > 0) text += " after " + std::to_string(queue.front().Skip);
    for (const TAimed& aimed : queue) {
      if (aimed.Ms > 0) text += " " + std::to_string(aimed.Ms) + "ms";
    }
    text += "\n";
  }
}

TFaultDecision TFaultPlan::Decide(int id) {
  TFaultDecision decision;
  decision.DelayMs = FDelayMs;
  // The close countdown ticks on every request, including one that the drop countdown then
  // ignores. With CloseAfter(2), the second request from now gets CloseAfterReply.
  if (FCloseCountdown > 0 && --FCloseCountdown == 0) decision.CloseAfterReply = true;
  // An ignored request returns here before refusals or per-id queues are looked at. It therefore
  // uses up none of them and moves no Skip count.
  if (FDropCountdown > 0 && --FDropCountdown == 0) {
    decision.Ignore = true;
    return decision;
  }
  std::optional<TAimed> late;
  const auto refusal = FRefusals.find(id);
  // A refused request does not touch any per-id queue, so no Skip count moves for it. Stale,
  // garbage and split still apply to its error reply.
  if (refusal != FRefusals.end()) {
    decision.Refuse = true;
    decision.RefuseError = refusal->second.front().Error;
    decision.RefuseFeForm = refusal->second.front().FeForm;
    refusal->second.pop_front();
    if (refusal->second.empty()) FRefusals.erase(refusal);
  } else {
    // Every armed count sees every request of its id, so NTH keeps counting
    // from the moment it was armed whatever else fires; a close that falls
    // on a dropped request wins, as neither sends a reply.
    const bool drop = Take(FExecuteDrop, id).has_value();
    decision.CloseWithoutReply = Take(FExecuteClose, id).has_value();
    decision.DropReply = drop && !decision.CloseWithoutReply;
    decision.Kill = Take(FExitAfter, id).has_value();
    decision.KillPid = FKillPid;
    decision.LoseReceipt = Take(FExecuteLose, id).has_value();
    late = Take(FLate, id);
  }
  // None of these outcomes sends a normal reply, so the stale, garbage and split counts are left
  // for a later reply. A late entry already taken above is not applied.
  if (decision.DropReply || decision.CloseWithoutReply || decision.Kill || decision.LoseReceipt)
    return decision;
  if (late) decision.LateMs = late->Ms;
  if (FStale > 0) {
    --FStale;
    decision.Stale = true;
    decision.StaleGapMs = FStaleGapMs;
  }
  if (FGarbage > 0) {
    --FGarbage;
    decision.Garbage = true;
  }
  // FSplitGapMs may be 0, which still gives SplitGapMs 0 and so a split, because -1 is what marks
  // no split.
  if (FSplit > 0) {
    --FSplit;
    decision.SplitGapMs = FSplitGapMs;
  }
  return decision;
}

std::string TFaultPlan::Describe() const {
  std::string text;
  const auto add = [&text](const std::string& line) { text += line + "\n"; };
  if (FDelayMs > 0) add("delay " + std::to_string(FDelayMs));
  if (FDropCountdown > 0) add("drop " + std::to_string(FDropCountdown));
  if (FStale > 0) add("stale " + std::to_string(FStale) + " " + std::to_string(FStaleGapMs));
  if (FGarbage > 0) add("garbage " + std::to_string(FGarbage));
  if (FSplit > 0) add("split " + std::to_string(FSplitGapMs) + " " + std::to_string(FSplit));
  if (FCloseCountdown > 0) add("close-after " + std::to_string(FCloseCountdown));
  for (const auto& [id, queue] : FRefusals) {
    for (const TRefusal& refusal : queue) {
      add("refuse " + std::to_string(id) + " " + std::to_string(refusal.Error) +
          (refusal.FeForm ? " fe" : ""));
    }
  }
  Describe("exec-drop", FExecuteDrop, text);
  Describe("exec-close", FExecuteClose, text);
  Describe("exit-after", FExitAfter, text);
  Describe("exec-lose", FExecuteLose, text);
  Describe("late", FLate, text);
  if (FKillPid > 0) add("kill-pid " + std::to_string(FKillPid));
  // With nothing armed, the text is "no faults" rather than empty.
  return text.empty() ? "no faults\n" : text;
}

}  // namespace danvore::sim
