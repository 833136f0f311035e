#pragma once
// What the board's MQTT client and ledboard-send --mqtt set up alike on a
// libmosquitto client: the login and TLS, and a check of its socket.

#include "remote/mqtt_settings.h"

struct mosquitto;

// Sets the login (username, password) and, for mqtts://, TLS: the broker's
// certificate checked against cafile, or against the system's CA certificates
// when there is none; with tlsInsecure, not checked at all. Returns empty, or
// what could not be set.
std::string ConfigureMqttClient(mosquitto* client, const MqttSettings& settings);

// Whether the client's socket has failed (hung up or in error), whatever the
// library's loop says: libmosquitto misses a refused TLS connection attempt, and
// its loop then reports success at once, over and over, until the keep-alive
// runs out, spinning a core for that long.
bool MqttSocketFailed(mosquitto* client);

// The words for such a failure when the library gave none. Under TLS the
// broker also closes the connection when the handshake fails, and libmosquitto
// says nothing of a certificate for another name: the words name that cause too.
std::string SocketFailure(const MqttSettings& settings);

// The words for a failed TLS handshake, whose OpenSSL reason ("certificate
// verify failed") does not tell an unknown CA from a certificate for another
// name or one that has expired. verifyFailure: what TlsVerifyFailure said
// during the handshake; without it, the words name every cause.
std::string TlsFailure(const MqttSettings& settings, const std::string& verifyFailure = {});

// Why the broker's certificate failed the check in the client's TLS handshake
// under way (an expired certificate, an unknown CA, another name), in words;
// empty when it did not fail or there is no handshake. Called from the
// library's log callback, while the failed handshake's connection still exists.
std::string TlsVerifyFailure(mosquitto* client, const MqttSettings& settings);
