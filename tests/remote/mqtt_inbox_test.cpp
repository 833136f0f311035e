// The MQTT link's inbox under bursts: bounded by the settings and topics, never
// by the messages, and no setting lost to a message that does not set it.

#include "remote/mqtt_inbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

MqttIncoming Message(const std::string& level, uint8_t settings, bool group = false) {
  MqttIncoming m;
  m.level = level;
  m.settings = settings;
  m.group = group;
  m.payload = level + std::to_string(settings);
  return m;
}

// What waits, as level and settings, oldest first.
std::vector<std::pair<std::string, int>> Drain(MqttInbox& inbox) {
  std::vector<std::pair<std::string, int>> left;
  while (auto m = inbox.Take()) left.emplace_back((m->group ? "group/" : "") + m->level, m->settings);
  return left;
}

TEST(MqttInbox, EachSettingIsSetByItsNewestMessageOnly) {
  MqttInbox inbox;
  EXPECT_FALSE(inbox.Put(Message("set", 0b100000)));   // brightness
  EXPECT_FALSE(inbox.Put(Message("set", 0b010000)));   // lit: the brightness stays
  EXPECT_FALSE(inbox.Put(Message("command", 0b001)));  // colour
  EXPECT_TRUE(inbox.Put(Message("set", 0b000011)));    // colour and speed: the command sets nothing now
  EXPECT_FALSE(inbox.Put(Message("playlist", 0)));
  EXPECT_FALSE(inbox.Put(Message("set", 0, true)));    // the group's set is a topic of its own
  // The command stays, setting nothing, until a newer one of its topic stands for it.
  EXPECT_EQ(Drain(inbox), (std::vector<std::pair<std::string, int>>{
                              {"set", 0b100000}, {"set", 0b010000}, {"command", 0}, {"set", 0b000011},
                              {"playlist", 0}, {"group/set", 0}}));
}

// The retained commands of a subscription take nothing from each other (which
// of the board's own and the group's applies is decided once all are in), and
// nothing from a live command; a live command after them takes its settings.
TEST(MqttInbox, RetainedCommandsTakeNoSettingFromOthers) {
  MqttInbox inbox;
  auto stored = [](const std::string& level, uint8_t settings, bool group) {
    MqttIncoming m = Message(level, settings, group);
    m.retained = m.fromStore = true;
    return m;
  };
  EXPECT_FALSE(inbox.Put(Message("color", 0b001)));           // live, before the store's
  EXPECT_FALSE(inbox.Put(stored("message", 0b100, true)));    // the group's retained message
  EXPECT_FALSE(inbox.Put(stored("message", 0b100, false)));   // the board's own
  EXPECT_FALSE(inbox.Put(stored("color", 0b001, false)));
  EXPECT_TRUE(inbox.Put(Message("set", 0b101)));              // live: newer than all of them
  EXPECT_EQ(Drain(inbox), (std::vector<std::pair<std::string, int>>{
                              {"color", 0}, {"group/message", 0}, {"message", 0}, {"color", 0}, {"set", 0b101}}));
  EXPECT_FALSE(inbox.Put(stored("message", 0b100, true)));
  EXPECT_FALSE(inbox.Put(stored("message", 0b100, false)));
  EXPECT_EQ(Drain(inbox), (std::vector<std::pair<std::string, int>>{{"group/message", 0b100}, {"message", 0b100}}));
}

TEST(MqttInbox, AStormOfEveryTopicAndSettingStaysBounded) {
  MqttInbox inbox;
  const char* levels[] = {"color", "speed", "message", "command", "set", "playlist"};
  for (int i = 0; i < 10000; ++i) {
    const std::string level = levels[i % 6];
    // Any one setting, or none (a refused value), on either base.
    const uint8_t settings = level == "playlist" || i % 7 == 0 ? 0 : static_cast<uint8_t>(1u << (i % 6));
    inbox.Put(Message(level, settings, i % 5 == 0));
  }
  // At most one message per setting, and one per topic that sets nothing.
  EXPECT_LE(inbox.size(), 6u + 12u);
  int seen = 0;
  for (const auto& [level, settings] : Drain(inbox)) {
    EXPECT_EQ(seen & settings, 0) << level << " sets a setting that a newer message sets";
    seen |= settings;
  }
}

TEST(MqttInbox, NotificationsAreEachKeptAndMarkersReplaced) {
  MqttInbox inbox;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(inbox.PutNotification(Message(kNotificationLevel, 0), 3));
  EXPECT_FALSE(inbox.PutNotification(Message(kNotificationLevel, 0), 3));
  MqttIncoming marker;
  marker.sessionReady = true;
  inbox.Put(marker);
  inbox.Put(marker);
  EXPECT_EQ(inbox.size(), 4u);
  EXPECT_EQ(inbox.notificationsWaiting(), 3u);
}

}  // namespace
