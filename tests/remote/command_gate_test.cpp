// The gate in front of the commands: senders outside the allow list are dropped
// before the repeat rule looks at their text.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "remote/command_gate.h"

namespace {

constexpr uint32_t kAllowed = 0x0A000005;    // 10.0.0.5
constexpr uint32_t kStranger = 0xC0A80109;  // 192.168.1.9

// What passes the gate: a command of one kind (in the order of RemoteCommand's
// alternatives), or nothing to apply.
enum class Kind { kColor, kSpeed, kComment, kNone };

Kind KindOf(const std::optional<RemoteCommand>& command) {
  return command ? static_cast<Kind>(command->index()) : Kind::kNone;
}

struct Step {
  std::optional<uint32_t> sender;
  const char* text;
  Kind passes;
};

void ExpectSteps(CommandGate& gate, const std::vector<Step>& steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(KindOf(gate.Pass(steps[i].text, steps[i].sender)), steps[i].passes)
        << "step " << i << ": " << steps[i].text;
  }
}

TEST(CommandGate, ADroppedDatagramLeavesThePreviousTextAlone) {
  CommandGate gate(*ParseAllowList("10.0.0.0/8"));
  ExpectSteps(gate, {
                        {kStranger, "<color>1", Kind::kNone},  // dropped
                        {kAllowed, "<color>1", Kind::kColor},  // so not a repeat
                        {kStranger, "<speed>2", Kind::kNone},
                        {kAllowed, "<color>1", Kind::kNone},  // still a repeat
                        {kStranger, "", Kind::kNone},         // would empty the previous text
                        {kAllowed, "<color>1", Kind::kNone},
                        {std::nullopt, "", Kind::kNone},      // a failed read empties it
                        {kAllowed, "<color>1", Kind::kColor},
                        {kAllowed, "<comme>hi", Kind::kComment},
                    });
}

TEST(CommandGate, WithoutAListEverySenderPassesTheRepeatRuleAlone) {
  CommandGate gate;
  ExpectSteps(gate, {
                        {kStranger, "<color>1", Kind::kColor},
                        {kAllowed, "<color>1", Kind::kNone},
                        {kAllowed, "<COLOR>1", Kind::kNone},  // no command, but the previous text
                        {kStranger, "<color>1", Kind::kColor},
                    });
}

TEST(CommandGate, LoopbackOnlyRefusesEveryOtherHost) {
  CommandGate gate(AllowList::LoopbackOnly());
  ExpectSteps(gate, {
                        {kAllowed, "<color>1", Kind::kNone},
                        {0x7F000001, "<color>1", Kind::kColor},
                        {0x7F7F7F7F, "<speed>1", Kind::kSpeed},
                    });
}

}  // namespace
