#include "remote/mqtt_client_setup.h"

#include <mosquitto.h>
#include <openssl/x509.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// OpenSSL's SSL_VERIFY_NONE, as mosquitto_tls_opts_set takes it.
constexpr int kTlsVerifyNone = 0;

// OpenSSL's own place for a setting, or the variable that overrides it.
std::string OpenSslDefault(const char* variable, const char* builtIn) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0' ? value : builtIn;
}

}  // namespace

std::string ConfigureMqttClient(mosquitto* client, const MqttSettings& s) {
  if (!s.username.empty()) {
    // The library refuses a user name or password that is not UTF-8 text.
    const int rc = mosquitto_username_pw_set(client, s.username.c_str(),
                                             s.password.empty() ? nullptr : s.password.c_str());
    if (rc != MOSQ_ERR_SUCCESS) return std::string("cannot set the login: ") + mosquitto_strerror(rc);
  }
  if (!s.tls) return {};
  int rc = MOSQ_ERR_SUCCESS;
  if (!s.cafile.empty()) {
    rc = mosquitto_tls_set(client, s.cafile.c_str(), nullptr, nullptr, nullptr, nullptr);
  } else {
    // The system's CA certificates where OpenSSL keeps them. Not the library's
    // MOSQ_OPT_TLS_USE_OS_CERTS: with it, libmosquitto 2.0.11 refuses every
    // reconnect (MOSQ_ERR_INVAL), so the first outage would be the last connection.
    const std::string dir = OpenSslDefault(X509_get_default_cert_dir_env(), X509_get_default_cert_dir());
    const std::string file = OpenSslDefault(X509_get_default_cert_file_env(), X509_get_default_cert_file());
    const bool haveFile = ::access(file.c_str(), R_OK) == 0;
    rc = mosquitto_tls_set(client, haveFile ? file.c_str() : nullptr, dir.c_str(), nullptr, nullptr, nullptr);
  }
  if (rc != MOSQ_ERR_SUCCESS) return std::string("cannot set up TLS: ") + mosquitto_strerror(rc);
  if (s.tlsInsecure) {
    // Neither the chain nor the host name is checked: anyone on the path can
    // pose as the broker.
    rc = mosquitto_tls_opts_set(client, kTlsVerifyNone, nullptr, nullptr);
    if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_tls_insecure_set(client, true);
    if (rc != MOSQ_ERR_SUCCESS) return std::string("cannot turn the certificate check off: ") + mosquitto_strerror(rc);
  }
  return {};
}

namespace {

std::string CertificateRule(const MqttSettings& s) {
  return "the broker's certificate must name " + s.host + " and be signed by " +
         (s.cafile.empty() ? "a CA the system trusts" : "the CA of " + s.cafile);
}

}  // namespace

std::string SocketFailure(const MqttSettings& s) {
  if (!s.tls) return "the connection was refused or closed";
  return "the connection was refused or closed; for TLS, " + CertificateRule(s);
}

std::string TlsFailure(const MqttSettings& s) { return "the TLS handshake failed: " + CertificateRule(s); }

bool MqttSocketFailed(mosquitto* client) {
  const int fd = mosquitto_socket(client);
  if (fd < 0) return false;
  pollfd p{fd, 0, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR)) != 0;
}
