#include "remote/mqtt_client_setup.h"

#include <mosquitto.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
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

std::string TlsFailure(const MqttSettings& s, const std::string& verifyFailure) {
  return "the TLS handshake failed: " + (verifyFailure.empty() ? CertificateRule(s) : verifyFailure);
}

std::string TlsVerifyFailure(mosquitto* client, const MqttSettings& s) {
  const SSL* ssl = static_cast<const SSL*>(mosquitto_ssl_get(client));
  if (ssl == nullptr) return {};
  const long result = SSL_get_verify_result(ssl);
  switch (result) {
    // Where the library logs more than once for one handshake, the later lines
    // come when OpenSSL no longer knows the cause.
    case X509_V_OK:
    case X509_V_ERR_UNSPECIFIED: return {};
    case X509_V_ERR_CERT_HAS_EXPIRED: return "the broker's certificate has expired";
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return "the broker's certificate is not valid yet (is this machine's clock right?)";
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH: return "the broker's certificate does not name " + s.host;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
      return "the broker's certificate is not signed by " +
             (s.cafile.empty() ? std::string("a CA the system trusts") : "the CA of " + s.cafile);
    default: break;
  }
  return std::string("the broker's certificate was refused: ") + X509_verify_cert_error_string(result);
}

bool MqttSocketFailed(mosquitto* client) {
  const int fd = mosquitto_socket(client);
  if (fd < 0) return false;
  pollfd p{fd, 0, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR)) != 0;
}
