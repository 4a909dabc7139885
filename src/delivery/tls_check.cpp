/*
 * Puts the program's own certificate check into the TLS handshake of a libcurl handle. Apply sets
 * the handle up and registers CtxCallback, which hangs ChainCallback on the SSL_CTX libcurl is
 * about to use; OpenSSL then hands the server's chain to VerifyChain. That records the fingerprint
 * and a pin mismatch, from which RefusalText words the reason after a failed transfer.
 */
#include "delivery/tls_check.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <QByteArray>
#include <QRegularExpression>

namespace zem {
namespace {

// Takes the place of OpenSSL's whole chain check, so what VerifyChain returns is the verdict: 1
// accepts, 0 refuses.
int ChainCallback(X509_STORE_CTX* ctx, void* arg) {
  return static_cast<TTlsVerifier*>(arg)->VerifyChain(ctx);
}

CURLcode CtxCallback(CURL*, void* ssl_ctx, void* userptr) {
  SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(ssl_ctx), ChainCallback, userptr);
  return CURLE_OK;
}

// The label goes before the digits are gathered, or its "sha256" would be counted among them:
// "SHA256 Fingerprint=AB:CD" gives "abcd".
QByteArray HexDigits(const QString& text) {
  QString t = text.trimmed();
  static const QRegularExpression kLabel(QStringLiteral("^(sha-?256)( fingerprint)?\\s*[:=]?\\s*"),
                                         QRegularExpression::CaseInsensitiveOption);
  t.remove(kLabel);
  QByteArray out;
  for (const QChar c : t) {
    if (c == QLatin1Char(':') || c.isSpace()) continue;
    out += static_cast<char>(c.toLower().unicode() & 0x7f);
  }
  return out;
}

}  // namespace

QString CertificateFingerprint(const unsigned char* der, int size) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(der, static_cast<size_t>(size), md, &n, EVP_sha256(), nullptr) != 1) return QString();
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(md), static_cast<int>(n)).toHex(':'))
      .toUpper();
}

bool SameHexFingerprint(const QString& a, const QString& b) {
  const QByteArray x = HexDigits(a), y = HexDigits(b);
  // 64 digits are a whole SHA-256, so two empty or equally shortened texts do not match.
  return x.size() == 64 && x == y;
}

void TTlsVerifier::Apply(CURL* h) {
  seen_.clear();
  pin_mismatch_ = false;
  // Stays on with a pin too: without peer verification OpenSSL goes on with the handshake whatever
  // the callback returns.
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  // A pinned certificate is trusted for itself, whatever name it carries
  // (a self-signed one of an internal server, reached by its address).
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, check_.pinned_sha256.trimmed().isEmpty() ? 2L : 0L);
  if (!check_.ca_file.trimmed().isEmpty()) {
    const QByteArray ca = check_.ca_file.trimmed().toUtf8();
    curl_easy_setopt(h, CURLOPT_CAINFO, ca.constData());  // libcurl copies it
    // Drops the default certificate directory, which would otherwise be trusted beside the file.
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, CtxCallback);
  curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, this);
}

int TTlsVerifier::VerifyChain(void* store_ctx) {
  X509_STORE_CTX* ctx = static_cast<X509_STORE_CTX*>(store_ctx);
  X509* leaf = X509_STORE_CTX_get0_cert(ctx);
  if (leaf) {
    // A null pointer makes i2d_X509 allocate the buffer, hence the OPENSSL_free.
    unsigned char* der = nullptr;
    const int size = i2d_X509(leaf, &der);
    if (size > 0) seen_ = CertificateFingerprint(der, size);
    OPENSSL_free(der);
  }
  if (!check_.pinned_sha256.trimmed().isEmpty()) {
    if (!seen_.isEmpty() && SameHexFingerprint(seen_, check_.pinned_sha256)) return 1;
    pin_mismatch_ = true;
    // Without this the context could still hold "no error" for a refused certificate.
    X509_STORE_CTX_set_error(ctx, X509_V_ERR_CERT_REJECTED);
    return 0;
  }
  return X509_verify_cert(ctx);
}

bool TTlsVerifier::IsPeerRefusal(CURLcode code) {
  return code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE ||
         code == CURLE_SSL_ISSUER_ERROR;
}

QString TTlsVerifier::RefusalText(const QString& libcurl_text) const {
  QString text = pin_mismatch_ ? QStringLiteral("The server's certificate is not the pinned one")
                               : QStringLiteral("The server's certificate is not trusted (%1)").arg(libcurl_text);
  if (!seen_.isEmpty()) text += QStringLiteral("; its SHA-256 fingerprint is ") + seen_;
  return text;
}

}  // namespace zem
