// Reading ledboard-send's command line.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tools/send_options.h"

namespace {

using Action = ParsedArguments::Action;

// One command line and the outcome it must have. The tables below fill the fields by position, so
// a new field belongs at the end, or each row has to change with it.
struct ArgsCase {
  // Becomes the last part of the test's name through the lambda that ends each table. GoogleTest
  // takes only letters, digits and underscores there, and the name must be unique within its
  // table.
  const char* name;
  // The words after the program's name, one element for each word as a shell would pass it: "Order
  // 42" is a single operand, blank included.
  std::vector<std::string> args;
  // Settles which of the next two fields counts. A kHelp row is done once the action matches, so
  // it leaves both of them empty.
  Action action;
  SendOptions expected;  // checked when action is kSend
  // A piece of the message, not the whole, so the wording around it may change. A refusal row
  // needs some text here, because a search for an empty string succeeds in any message.
  std::string errorPart;  // checked when action is kUsageError
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ArgsCase. Without it, a failing case would be shown as a dump of the struct's bytes instead of
// its name.
void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.name; }

// Builds the expected result of an accepted command line: default options, then the command and
// its operand, then whatever adjust changes. A plain function pointer takes a named function such
// as OverMqtt as well as a lambda, but the lambda must capture nothing.
SendOptions Options(SendCommand command, std::string value,
                    void (*adjust)(SendOptions&) = [](SendOptions&) {}) {
  // Starts from the defaults of SendOptions itself, so a row states only what its command line
  // changes. A default altered in that struct alters the expectation with it; most rows therefore
  // do not pin default values.
  SendOptions o;
  o.command = command;
  o.value = std::move(value);
  // Runs last, so an adjustment can override the command and the value set above as well.
  adjust(o);
  return o;
}

// Both tables below instantiate this one fixture, so each row of either runs the same test body.
// Their prefixes, CommandLines and SignageCommandLines, keep the test names apart.
class Args : public testing::TestWithParam<ArgsCase> {};

TEST_P(Args, AreReadOrRefused) {
  const ArgsCase& c = GetParam();
  const ParsedArguments parsed = ParseSendArguments(c.args);
  // Ends the case on a mismatch, since the options of a refused line and the error of an accepted
  // one say nothing useful. The parser's own message is printed, which shows why a line was
  // refused unexpectedly.
  ASSERT_EQ(parsed.action, c.action) << parsed.error;
  // Fields are compared one by one so that a failure names the field. Those the row did not set
  // are compared too, which catches an option that spills into a neighbour. A field added to
  // SendOptions needs its own line here, or a wrong value in it goes unnoticed.
  if (c.action == Action::kSend) {
    const SendOptions& o = parsed.options;
    EXPECT_EQ(o.host, c.expected.host);
    EXPECT_EQ(o.port, c.expected.port);
    EXPECT_EQ(o.broadcast, c.expected.broadcast);
    EXPECT_EQ(o.raw, c.expected.raw);
    EXPECT_EQ(o.truncate, c.expected.truncate);
    EXPECT_EQ(o.command, c.expected.command);
    // The operand stays text even for numeric commands: "+0070" is checked as an integer yet kept
    // with its sign and zeros. A "-" for standard input is likewise kept as it stands, and a
    // command without an operand, such as pause, leaves an empty string.
    EXPECT_EQ(o.value, c.expected.value);
    EXPECT_EQ(o.font, c.expected.font);
    // Holds the number given to the --color option. The color command is different: its index
    // arrives as text in value, so "color 3" leaves this field at its default.
    EXPECT_EQ(o.color, c.expected.color);
    // The URL is kept as written, with scheme, brackets and port still in one string.
    EXPECT_EQ(o.mqttUrl, c.expected.mqttUrl);
    EXPECT_EQ(o.topic, c.expected.topic);
    EXPECT_EQ(o.retain, c.expected.retain);
    EXPECT_EQ(o.user, c.expected.user);
    // Holds the path as given on the command line, not the password.
    EXPECT_EQ(o.passwordFile, c.expected.passwordFile);
    EXPECT_EQ(o.cafile, c.expected.cafile);
    EXPECT_EQ(o.passes, c.expected.passes);
    EXPECT_EQ(o.seconds, c.expected.seconds);
    EXPECT_EQ(o.speed, c.expected.speed);
    // Tells what value means for the preview command: the text of a notification or the name of a
    // playlist file. The operand itself goes to value in both cases.
    EXPECT_EQ(o.previewOf, c.expected.previewOf);
    EXPECT_EQ(o.entry, c.expected.entry);
    EXPECT_EQ(o.clientId, c.expected.clientId);
    EXPECT_EQ(o.discoveryPrefix, c.expected.discoveryPrefix);
  }
  if (c.action == Action::kUsageError) {
    // The message is streamed so that a refusal for the wrong reason can be told from changed
    // wording. Without this check, a row meant for one rule could pass because another rule
    // refused the line first.
    EXPECT_NE(parsed.error.find(c.errorPart), std::string::npos) << parsed.error;
  }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, Args,
    testing::Values(
        ArgsCase{"ColorWithDefaults", {"color", "3"}, Action::kSend, Options(SendCommand::kColor, "3"), ""},
        ArgsCase{"NumberSentAsWritten", {"speed", "+0070"}, Action::kSend, Options(SendCommand::kSpeed, "+0070"), ""},
        ArgsCase{"SlowestSpeed", {"speed", "65535"}, Action::kSend, Options(SendCommand::kSpeed, "65535"), ""},
        ArgsCase{"FastestSpeed", {"speed", "0"}, Action::kSend, Options(SendCommand::kSpeed, "0"), ""},
        ArgsCase{"LastColour", {"color", "6"}, Action::kSend, Options(SendCommand::kColor, "6"), ""},
        ArgsCase{"NegativeSpeed", {"speed", "-1"}, Action::kUsageError, {}, "from 0 to 65535, not -1"},
        ArgsCase{"SpeedPastSixteenBits", {"speed", "65536"}, Action::kUsageError, {}, "from 0 to 65535"},
        ArgsCase{"SpeedThatWouldWrapToZero", {"speed", "4294967296"}, Action::kUsageError, {}, "from 0 to 65535"},
        ArgsCase{"ColourSeven", {"color", "7"}, Action::kUsageError, {}, "from 0 to 6, not 7"},
        ArgsCase{"NegativeColour", {"color", "-1"}, Action::kUsageError, {}, "from 0 to 6"},
        ArgsCase{"HugeColour", {"color", "18446744073709551619"}, Action::kUsageError, {}, "from 0 to 6"},
        ArgsCase{"HostName", {"--host", "board-1.local", "color", "1"}, Action::kSend,
                 Options(SendCommand::kColor, "1", [](SendOptions& o) { o.host = "board-1.local"; }), ""},
        ArgsCase{"HostAddressAtTheTop", {"--host", "255.255.255.255", "color", "1"}, Action::kSend,
                 Options(SendCommand::kColor, "1", [](SendOptions& o) { o.host = "255.255.255.255"; }), ""},
        ArgsCase{"HostWithLeadingZeros", {"--host", "192.168.001.010", "color", "1"}, Action::kUsageError, {},
                 "four decimal parts 0 to 255 without leading zeros"},
        ArgsCase{"HostOfThreeParts", {"--host", "1.2.3", "color", "1"}, Action::kUsageError, {}, "four decimal parts"},
        ArgsCase{"HostOfOneNumber", {"--host", "2130706433", "color", "1"}, Action::kUsageError, {}, "four decimal parts"},
        ArgsCase{"HostPartTooLarge", {"--host", "10.0.0.256", "color", "1"}, Action::kUsageError, {}, "four decimal parts"},
        ArgsCase{"HostWithTrailingDot", {"--host", "10.0.0.1.", "color", "1"}, Action::kUsageError, {}, "four decimal parts"},
        ArgsCase{"HostOfFiveParts", {"--host", "10.0.0.1.2", "color", "1"}, Action::kUsageError, {}, "four decimal parts"},
        // Not digits and dots, but numbers to the name lookup all the same.
        ArgsCase{"HostInHexadecimal", {"--host", "0x7f.1", "color", "1"}, Action::kUsageError, {}, "four decimal parts"},
        ArgsCase{"HostAsOneHexadecimalNumber", {"--host", "0x7f000001", "color", "1"}, Action::kUsageError, {},
                 "four decimal parts"},
        ArgsCase{"HostNameThatStartsWithDigits", {"--host", "1password.example", "color", "1"}, Action::kSend,
                 Options(SendCommand::kColor, "1", [](SendOptions& o) { o.host = "1password.example"; }), ""},
        ArgsCase{"MessageFromStandardInput", {"message", "-"}, Action::kSend, Options(SendCommand::kMessage, "-"), ""},
        ArgsCase{"HostAndPort", {"--host", "127.0.0.1", "--port=9000", "message", "hi"}, Action::kSend,
                 Options(SendCommand::kMessage, "hi", [](SendOptions& o) { o.port = 9000; }), ""},
        ArgsCase{"OptionsAfterTheCommand", {"color", "1", "--port", "65535"}, Action::kSend,
                 Options(SendCommand::kColor, "1", [](SendOptions& o) { o.port = 65535; }), ""},
        ArgsCase{"Broadcast", {"--broadcast", "color", "2"}, Action::kSend,
                 Options(SendCommand::kColor, "2", [](SendOptions& o) { o.broadcast = true; }), ""},
        ArgsCase{"RawTruncatedMessage", {"--raw", "--truncate", "message", "x"}, Action::kSend,
                 Options(SendCommand::kMessage, "x", [](SendOptions& o) { o.raw = o.truncate = true; }), ""},
        ArgsCase{"DashDashEndsOptions", {"message", "--", "--help"}, Action::kSend,
                 Options(SendCommand::kMessage, "--help"), ""},
        ArgsCase{"PreviewInFontAndColour", {"--font", "IPAPGothic", "preview", "hi", "--color=6", "--raw"},
                 Action::kSend, Options(SendCommand::kPreview, "hi", [](SendOptions& o) {
                   // This row puts options on both sides of the command and mixes the two
                   // spellings, "--font NAME" and "--color=6"; all of them must reach the same
                   // result.
                   o.font = "IPAPGothic";
                   // 6 is the highest index; the ColourIndexTooLarge row has 7 refused.
                   o.color = 6;
                   o.raw = true;
                 }), ""},
        ArgsCase{"PreviewFromStandardInput", {"preview", "-"}, Action::kSend, Options(SendCommand::kPreview, "-"), ""},
        ArgsCase{"PreviewSendsNowhere", {"--port", "9000", "preview", "hi"}, Action::kUsageError, {}, "preview sends nothing"},
        ArgsCase{"FontForAMessage", {"--font", "IPAGothic", "message", "hi"}, Action::kUsageError, {}, "preview only"},
        ArgsCase{"ColourIndexTooLarge", {"--color", "7", "preview", "hi"}, Action::kUsageError, {}, "0 to 6"},
        ArgsCase{"EmptyFont", {"--font=", "preview", "hi"}, Action::kUsageError, {}, "--font"},
        ArgsCase{"Help", {"color", "1", "--help"}, Action::kHelp, {}, ""},
        ArgsCase{"ShortHelp", {"-h"}, Action::kHelp, {}, ""},
        ArgsCase{"Nothing", {}, Action::kUsageError, {}, "no command"},
        ArgsCase{"UnknownCommand", {"colour", "1"}, Action::kUsageError, {}, "unknown command colour"},
        ArgsCase{"UnknownOption", {"--verbose", "color", "1"}, Action::kUsageError, {}, "unknown option --verbose"},
        ArgsCase{"MissingNumber", {"color"}, Action::kUsageError, {}, "one number"},
        ArgsCase{"TwoWords", {"message", "a", "b"}, Action::kUsageError, {}, "one TEXT"},
        ArgsCase{"NotAnInteger", {"speed", "12ms"}, Action::kUsageError, {}, "integer"},
        ArgsCase{"SignAlone", {"color", "-"}, Action::kUsageError, {}, "integer"},
        ArgsCase{"PortZero", {"--port", "0", "color", "1"}, Action::kUsageError, {}, "--port"},
        ArgsCase{"PortTooLarge", {"--port", "65536", "color", "1"}, Action::kUsageError, {}, "--port"},
        ArgsCase{"PortMissing", {"color", "1", "--port"}, Action::kUsageError, {}, "--port"},
        ArgsCase{"EmptyHost", {"--host=", "color", "1"}, Action::kUsageError, {}, "--host"},
        ArgsCase{"HostWithBroadcast", {"--host", "127.0.0.1", "--broadcast", "color", "1"},
                 Action::kUsageError, {}, "exclude"},
        ArgsCase{"RawForANumber", {"--raw", "color", "1"}, Action::kUsageError, {}, "message and preview only"},
        ArgsCase{"FlagWithAValue", {"--raw=yes", "message", "x"}, Action::kUsageError, {}, "no value"},
        ArgsCase{"Mqtt", {"--mqtt", "mqtt://broker.local", "color", "3"}, Action::kSend,
                 Options(SendCommand::kColor, "3", [](SendOptions& o) { o.mqttUrl = "mqtt://broker.local"; }), ""},
        ArgsCase{"MqttWithEverything",
                 {"--mqtt=mqtts://[::1]:8884", "--topic", "ledboard/all", "--no-retain", "--user", "shop",
                  "--password-file", "pw", "--cafile", "ca.pem", "message", "hi"},
                 Action::kSend, Options(SendCommand::kMessage, "hi", [](SendOptions& o) {
                   // The mqtts scheme is what lets this row carry --cafile; the same option with
                   // an mqtt URL is refused in CafileWithoutTls. The brackets keep the colons of
                   // the IPv6 address apart from the one before port 8884.
                   o.mqttUrl = "mqtts://[::1]:8884";
                   o.topic = "ledboard/all";
                   // The option is a negative, so giving it must turn this field to false.
                   o.retain = false;
                   o.user = "shop";
                   // Accepted only because --user is there too; PasswordWithoutUser has the lone
                   // option refused.
                   o.passwordFile = "pw";
                   o.cafile = "ca.pem";
                 }), ""},
        ArgsCase{"MqttRawMessage", {"--mqtt", "mqtt://b", "--raw", "message", "x"}, Action::kSend,
                 Options(SendCommand::kMessage, "x", [](SendOptions& o) {
                   o.mqttUrl = "mqtt://b";
                   // --raw goes with a message over either transport, unlike --port and
                   // --broadcast, which are refused beside --mqtt.
                   o.raw = true;
                 }), ""},
        ArgsCase{"MqttUrlNotMqtt", {"--mqtt", "http://b", "color", "1"}, Action::kUsageError, {}, "--mqtt: url"},
        ArgsCase{"MqttUrlMissing", {"color", "1", "--mqtt"}, Action::kUsageError, {}, "--mqtt needs a broker URL"},
        ArgsCase{"MqttWithPort", {"--mqtt", "mqtt://b", "--port", "9000", "color", "1"}, Action::kUsageError, {},
                 "do not apply"},
        ArgsCase{"MqttWithBroadcast", {"--broadcast", "--mqtt", "mqtt://b", "color", "1"}, Action::kUsageError, {},
                 "do not apply"},
        ArgsCase{"TopicWithWildcard", {"--mqtt", "mqtt://b", "--topic", "ledboard/#", "color", "1"},
                 Action::kUsageError, {}, "--topic"},
        ArgsCase{"TopicWithoutMqtt", {"--topic", "ledboard/all", "color", "1"}, Action::kUsageError, {},
                 "apply to --mqtt only"},
        ArgsCase{"NoRetainWithoutMqtt", {"--no-retain", "color", "1"}, Action::kUsageError, {}, "apply to --mqtt only"},
        ArgsCase{"PasswordWithoutUser", {"--mqtt", "mqtt://b", "--password-file", "pw", "color", "1"},
                 Action::kUsageError, {}, "needs --user"},
        ArgsCase{"CafileWithoutTls", {"--mqtt", "mqtt://b", "--cafile", "ca.pem", "color", "1"},
                 Action::kUsageError, {}, "mqtts://"},
        ArgsCase{"PreviewOverMqtt", {"--mqtt", "mqtt://b", "preview", "hi"}, Action::kUsageError, {},
                 "preview sends nothing"}),
    [](const testing::TestParamInfo<ArgsCase>& p) { return p.param.name; });

// The adjustment shared by the rows below that send. It is passed to Options directly when the URL
// is the only change, and called first inside a lambda when there are more. The URL has to match
// the one in those rows' arguments.
void OverMqtt(SendOptions& o) { o.mqttUrl = "mqtt://b"; }

// The commands that exist over MQTT only, and the preview of a notification or a playlist.
INSTANTIATE_TEST_SUITE_P(
    SignageCommandLines, Args,
    testing::Values(
        ArgsCase{"Pause", {"--mqtt", "mqtt://b", "pause"}, Action::kSend, Options(SendCommand::kPause, "", OverMqtt), ""},
        ArgsCase{"Off", {"off", "--mqtt", "mqtt://b"}, Action::kSend, Options(SendCommand::kOff, "", OverMqtt), ""},
        ArgsCase{"BrightnessLowest", {"--mqtt", "mqtt://b", "brightness", "1"}, Action::kSend,
                 Options(SendCommand::kBrightness, "1", OverMqtt), ""},
        ArgsCase{"BrightnessFull", {"--mqtt", "mqtt://b", "brightness", "+100"}, Action::kSend,
                 Options(SendCommand::kBrightness, "+100", OverMqtt), ""},
        ArgsCase{"BrightnessZero", {"--mqtt", "mqtt://b", "brightness", "0"}, Action::kUsageError, {},
                 "from 1 to 100, not 0"},
        ArgsCase{"BrightnessOver", {"--mqtt", "mqtt://b", "brightness", "101"}, Action::kUsageError, {},
                 "from 1 to 100, not 101"},
        ArgsCase{"BrightnessPercent", {"--mqtt", "mqtt://b", "brightness", "50%"}, Action::kUsageError, {}, "integer"},
        ArgsCase{"BrightnessMissing", {"--mqtt", "mqtt://b", "brightness"}, Action::kUsageError, {}, "one number"},
        ArgsCase{"ResumeWithAnOperand", {"--mqtt", "mqtt://b", "resume", "now"}, Action::kUsageError, {},
                 "resume takes no operand"},
        ArgsCase{"OnByDatagram", {"on"}, Action::kUsageError, {}, "on exists over MQTT only"},
        ArgsCase{"NotifyByDatagram", {"--host", "10.0.0.2", "notify", "x"}, Action::kUsageError, {}, "over MQTT only"},
        ArgsCase{"NotifyForPasses",
                 {"--mqtt", "mqtt://b", "notify", "Order 42", "--passes", "3", "--color", "1", "--speed=0"},
                 Action::kSend, Options(SendCommand::kNotify, "Order 42", [](SendOptions& o) {
                   // A namespace-scope function needs no capture, so this lambda still converts to
                   // the function pointer Options takes.
                   OverMqtt(o);
                   // Passes run from 1 to 100, with 0 and 101 refused in rows below. They exclude
                   // --seconds, so a row sets one or the other.
                   o.passes = 3;
                   o.color = 1;
                   // Zero is a valid step delay, the fastest, and must be read as a given value
                   // and not refused as an empty one.
                   o.speed = 0;
                 }), ""},
        ArgsCase{"NotifyForSeconds", {"--mqtt", "mqtt://b", "--seconds", "86400", "notify", "-"}, Action::kSend,
                 Options(SendCommand::kNotify, "-", [](SendOptions& o) {
                   OverMqtt(o);
                   // The upper limit, one day: 24 x 60 x 60 = 86400. SecondsPastADay has 86401
                   // refused.
                   o.seconds = 86400;
                 }), ""},
        ArgsCase{"PassesAndSeconds", {"--mqtt", "mqtt://b", "--passes", "2", "--seconds", "5", "notify", "x"},
                 Action::kUsageError, {}, "exclude each other"},
        ArgsCase{"NoPasses", {"--mqtt", "mqtt://b", "--passes", "0", "notify", "x"}, Action::kUsageError, {},
                 "from 1 to 100"},
        ArgsCase{"TooManyPasses", {"--mqtt", "mqtt://b", "--passes", "101", "notify", "x"}, Action::kUsageError, {},
                 "from 1 to 100"},
        ArgsCase{"SecondsPastADay", {"--mqtt", "mqtt://b", "--seconds", "86401", "notify", "x"}, Action::kUsageError,
                 {}, "from 1 to 86400"},
        ArgsCase{"NotifySpeedTooLarge", {"--mqtt", "mqtt://b", "--speed", "65536", "notify", "x"},
                 Action::kUsageError, {}, "--speed needs a step delay from 0 to 65535"},
        ArgsCase{"NotifyColourSeven", {"--mqtt", "mqtt://b", "--color", "7", "notify", "x"}, Action::kUsageError, {},
                 "0 to 6"},
        ArgsCase{"PassesForAMessage", {"--mqtt", "mqtt://b", "--passes", "2", "message", "x"}, Action::kUsageError,
                 {}, "apply to notify and preview --notify only"},
        ArgsCase{"ColourForAMessage", {"--mqtt", "mqtt://b", "--color", "2", "message", "x"}, Action::kUsageError,
                 {}, "--color applies to notify and preview only"},
        ArgsCase{"RawNotification", {"--mqtt", "mqtt://b", "--raw", "notify", "x"}, Action::kUsageError, {},
                 "message and preview only"},
        ArgsCase{"Playlist", {"--mqtt", "mqtt://b", "--no-retain", "playlist", "lunch.json"}, Action::kSend,
                 Options(SendCommand::kPlaylist, "lunch.json", [](SendOptions& o) {
                   OverMqtt(o);
                   // A playlist may be sent unretained, whereas forget refuses --no-retain.
                   o.retain = false;
                 }), ""},
        ArgsCase{"PlaylistWithoutFile", {"--mqtt", "mqtt://b", "playlist"}, Action::kUsageError, {}, "one FILE"},
        ArgsCase{"Forget", {"--mqtt", "mqtt://b", "forget", "--client-id", "shop 1", "--discovery-prefix", "ha"},
                 Action::kSend, Options(SendCommand::kForget, "", [](SendOptions& o) {
                   // forget takes no operand, so value stays empty, and the board is named by its
                   // client id; ForgetByTopic has --topic refused.
                   OverMqtt(o);
                   // The blank belongs to the id and must survive, since the argument arrives as
                   // one word.
                   o.clientId = "shop 1";
                   o.discoveryPrefix = "ha";
                 }), ""},
        ArgsCase{"ForgetWithoutRetain", {"--mqtt", "mqtt://b", "--no-retain", "forget"}, Action::kUsageError, {},
                 "--no-retain does not apply"},
        ArgsCase{"ForgetByTopic", {"--mqtt", "mqtt://b", "--topic", "ledboard/x", "forget"}, Action::kUsageError, {},
                 "--client-id"},
        ArgsCase{"DiscoveryPrefixWithWildcard", {"--mqtt", "mqtt://b", "--discovery-prefix", "ha/+", "forget"},
                 Action::kUsageError, {}, "--discovery-prefix ha/+ cannot be used"},
        ArgsCase{"ClientIdForAColour", {"--mqtt", "mqtt://b", "--client-id", "x", "color", "1"}, Action::kUsageError,
                 {}, "apply to forget only"},
        ArgsCase{"PreviewNotification", {"preview", "--notify", "x", "--seconds", "30", "--speed", "9"}, Action::kSend,
                 Options(SendCommand::kPreview, "x", [](SendOptions& o) {
                   // OverMqtt is absent here because a preview sends nothing and refuses --mqtt.
                   // --notify is a flag, so "x" is the operand and ends up in value.
                   o.previewOf = PreviewOf::kNotification;
                   o.seconds = 30;
                   o.speed = 9;
                 }), ""},
        ArgsCase{"PreviewPlaylistEntry", {"preview", "--playlist", "lunch.json", "--entry", "2"}, Action::kSend,
                 Options(SendCommand::kPreview, "lunch.json", [](SendOptions& o) {
                   o.previewOf = PreviewOf::kPlaylist;
                   // Entries count from 1 and the number is kept as given, so 2 means the second
                   // entry; code that indexes a list with it has to subtract 1. EntryZero has 0
                   // refused.
                   o.entry = 2;
                 }), ""},
        ArgsCase{"PreviewNotificationAndPlaylist", {"preview", "--notify", "--playlist", "x"}, Action::kUsageError,
                 {}, "exclude each other"},
        ArgsCase{"EntryZero", {"preview", "--playlist", "x", "--entry", "0"}, Action::kUsageError, {},
                 "--entry needs an entry number from 1 to 100"},
        ArgsCase{"EntryWithoutPlaylist", {"preview", "x", "--entry", "1"}, Action::kUsageError, {},
                 "--entry applies to preview --playlist only"},
        ArgsCase{"PassesForAPlaylistPreview", {"preview", "--playlist", "x", "--passes", "2"}, Action::kUsageError,
                 {}, "preview --notify only"},
        ArgsCase{"NotifyFlagForAMessage", {"--mqtt", "mqtt://b", "--notify", "message", "x"}, Action::kUsageError,
                 {}, "apply to preview only"},
        ArgsCase{"NotifyFlagWithAValue", {"preview", "--notify=x"}, Action::kUsageError, {}, "takes no value"}),
    [](const testing::TestParamInfo<ArgsCase>& p) { return p.param.name; });

}  // namespace
