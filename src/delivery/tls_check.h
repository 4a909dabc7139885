// How the program checks whom it talks to over TLS (mail and FTP) and SSH
// (SFTP). A certificate is trusted through the system's store, a private CA
// file that replaces it, or a pinned SHA-256 fingerprint of the server's own
// certificate (then neither chain nor name is looked at: the pin is the
// trust). Never "accept anything".
#pragma once

#include <curl/curl.h>

#include <QString>

namespace zem {

struct TTlsPeerCheck {
  QString ca_file;        // empty: the system's certificate store
  QString pinned_sha256;  // hex, colons and letter case free; empty: none
};

// "AB:CD:..." (the form openssl x509 -fingerprint -sha256 prints) of the
// SHA-256 of a DER certificate.
QString CertificateFingerprint(const unsigned char* der, int size);

// Whether two hex fingerprints name the same digest (colons, blanks and
// letter case ignored; a "SHA256:" or "SHA256 Fingerprint=" label allowed).
bool SameHexFingerprint(const QString& a, const QString& b);

// The checks of one libcurl handle. Lives as long as the handle performs;
// Apply again after every curl_easy_reset.
class TTlsVerifier {
 public:
  explicit TTlsVerifier(const TTlsPeerCheck& check) : check_(check) {}
  TTlsVerifier(const TTlsVerifier&) = delete;
  TTlsVerifier& operator=(const TTlsVerifier&) = delete;

  void Apply(CURL* h);
  // The server certificate's fingerprint from the last handshake; empty
  // before one.
  const QString& seen_fingerprint() const { return seen_; }
  // Whether code is a refused certificate.
  static bool IsPeerRefusal(CURLcode code);
  // The reason for a refused certificate, naming its fingerprint so the
  // user can compare it and pin it.
  QString RefusalText(const QString& libcurl_text) const;

  // Internal: OpenSSL's chain check of the handshake.
  int VerifyChain(void* store_ctx);

 private:
  TTlsPeerCheck check_;
  QString seen_;
  bool pin_mismatch_ = false;
};

}  // namespace zem
