#pragma once
// Section and entry names of the profile, and the defaults of a first start.

namespace profile_entry {

inline constexpr char kFontSection[] = "Font32";
inline constexpr char kDataSection[] = "Data";
inline constexpr char kRemoteSection[] = "Remote";
inline constexpr char kMqttSection[] = "MQTT";

inline constexpr char kHeight[] = "lfHeight";
inline constexpr char kWidth[] = "lfWidth";
inline constexpr char kEscapement[] = "lfEscapement";
inline constexpr char kOrientation[] = "lfOrientation";
inline constexpr char kWeight[] = "lfWeight";
inline constexpr char kItalic[] = "lfItalic";
inline constexpr char kUnderline[] = "lfUnderline";
inline constexpr char kStrikeOut[] = "lfStrikeOut";
inline constexpr char kCharSet[] = "lfCharSet";
inline constexpr char kOutPrecision[] = "lfOutPrecision";
inline constexpr char kClipPrecision[] = "lfClipPrecision";
inline constexpr char kQuality[] = "lfQuality";
inline constexpr char kPitchAndFamily[] = "lfPitchAndFamily";
inline constexpr char kFaceName[] = "lfFaceName";

inline constexpr char kComment[] = "comment";
inline constexpr char kSpeed[] = "commentspeed";
inline constexpr char kColor[] = "color";
inline constexpr char kPort[] = "port";
// 0: the board was switched dark and starts dark; absent or any other number: lit.
inline constexpr char kLit[] = "lit";
// The lit LEDs' brightness, 1 to 100 %; absent or outside: 100, the full images.
inline constexpr char kBrightness[] = "brightness";

// The hosts that may send commands (remote/allow_list.h); none of the board's
// own writes touches it.
inline constexpr char kAllow[] = "allow";

// The MQTT client's entries (remote/mqtt_settings.h); all strings.
inline constexpr char kMqttUrl[] = "url";
inline constexpr char kMqttTopic[] = "topic";
inline constexpr char kMqttGroup[] = "group";
inline constexpr char kMqttUsername[] = "username";
inline constexpr char kMqttPassword[] = "password";
inline constexpr char kMqttPasswordFile[] = "password_file";
inline constexpr char kMqttCafile[] = "cafile";
inline constexpr char kMqttTlsInsecure[] = "tls_insecure";
inline constexpr char kMqttClientId[] = "client_id";
inline constexpr char kMqttKeepAlive[] = "keepalive";
inline constexpr char kMqttDiscovery[] = "discovery";
inline constexpr char kMqttDiscoveryPrefix[] = "discovery_prefix";

// What the MQTT link last took from each command topic as a retained message
// (remote/taken_commands.h): entries named by the level ("color", ...,
// "group_color", ...), each a digest of the topic and the payload.
inline constexpr char kMqttTakenSection[] = "MQTTTaken";

// The playlist: sections "Playlist1", "Playlist2", ... (settings/signage_entries.h).
inline constexpr char kPlaylistSectionPrefix[] = "Playlist";
inline constexpr char kPlaylistMessage[] = "message";
inline constexpr char kPlaylistColor[] = "color";
inline constexpr char kPlaylistSpeed[] = "speed";
inline constexpr char kPlaylistPasses[] = "passes";
inline constexpr char kPlaylistDays[] = "days";
inline constexpr char kPlaylistHours[] = "hours";
// The opening hours: entries "Mon" to "Sun".
inline constexpr char kScheduleSection[] = "Schedule";

inline constexpr char kWebSection[] = "Web";
inline constexpr char kWebListen[] = "listen";
inline constexpr char kWebPasswordFile[] = "password_file";
inline constexpr char kWebCertificate[] = "certificate";
inline constexpr char kWebKey[] = "key";
inline constexpr char kWebHostNames[] = "host_names";

// "ＭＳ ゴシック" in Shift-JIS: two full-width letters, a space, four katakana (13 bytes).
inline constexpr char kDefaultFaceName[] =
    "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";
inline constexpr char kDefaultComment[] = "Thank you for downloading.";
inline constexpr int kDefaultSpeed = 50;
inline constexpr int kDefaultColor = 0;
inline constexpr int kDefaultPort = 8500;
inline constexpr int kDefaultLit = 1;
inline constexpr int kDefaultBrightness = 100;

}  // namespace profile_entry
