// Server certificate: presence checks and generation of a self-signed one.
#include "companion/tlslink/certificate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "companion/tlslink/tlslink.h"
#include "companion/vykaccounts.h"

namespace vyk::tlslink {

namespace {

constexpr long kValiditySeconds = 10L * 365 * 24 * 60 * 60;
constexpr size_t kMaxCommonName = 64;  // the X.509 upper bound

struct Free {
  void operator()(X509* p) const { X509_free(p); }
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
  void operator()(BIGNUM* p) const { BN_free(p); }
  void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
  void operator()(FILE* p) const { fclose(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Free>;

std::string PrivateDirectory() {
  char dir[VYK_PATH_BUFFER] = {};
  GetPrivateDataDirectory(dir);
  return dir;
}

// The certificate and key files lie in the data directory, which the whole group may
// write: only a plain file of a sane size is read, never through a link, and opening it
// never blocks (a FIFO).
Owned<FILE> OpenPlainFile(const std::string& path) {
  constexpr off_t kMaxPemFile = 64 * 1024;
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1 ||
      st.st_size > kMaxPemFile) {
    ::close(fd);
    return nullptr;
  }
  FILE* f = ::fdopen(fd, "re");
  if (!f) ::close(fd);
  return Owned<FILE>(f);
}

Owned<X509> LoadCertificate() {
  Owned<FILE> f = OpenPlainFile(CertificatePath());
  return Owned<X509>(f ? PEM_read_X509(f.get(), nullptr, nullptr, nullptr) : nullptr);
}

Owned<EVP_PKEY> LoadKey() {
  Owned<FILE> f = OpenPlainFile(KeyPath());
  return Owned<EVP_PKEY>(f ? PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr) : nullptr);
}

// The certificate when it and its key are in place and belong together.
Owned<X509> UsableCertificate() {
  Owned<X509> cert = LoadCertificate();
  Owned<EVP_PKEY> key = LoadKey();
  if (!cert || !key || X509_check_private_key(cert.get(), key.get()) != 1) return nullptr;
  return cert;
}

// Writes `bio`'s contents to a temporary file beside `path` with the access shared with the
// services (0660, group "vyksms" when it exists), flushed; the temporary name, or "".
std::string WriteTemporary(const std::string& path, BIO* bio) {
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  std::string tmp = path + ".XXXXXX";
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return "";
  struct group grp {};
  struct group* found = nullptr;
  char buf[4096];
  if (::getgrnam_r("vyksms", &grp, buf, sizeof buf, &found) == 0 && found) {
    // Fails when the user is not a member: the file keeps the user's own group then.
    [[maybe_unused]] const int changed = ::fchown(fd, static_cast<uid_t>(-1), found->gr_gid);
  }
  bool ok = ::fchmod(fd, 0660) == 0;
  for (long done = 0; ok && done < size;) {
    ssize_t n = ::write(fd, data + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    done += n;
  }
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    ::unlink(tmp.c_str());
    return "";
  }
  return tmp;
}

// "IP:" or "DNS:" subject alternative name for a common name that is an address or a host
// name; "" for anything else (it is then left out rather than parsed as configuration).
std::string AlternativeName(const std::string& cn) {
  unsigned char addr[16];
  if (inet_pton(AF_INET, cn.c_str(), addr) == 1 || inet_pton(AF_INET6, cn.c_str(), addr) == 1)
    return "IP:" + cn;
  for (char c : cn) {
    bool host = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '.' || c == '*' || c == '_';
    if (!host) return "";
  }
  return "DNS:" + cn;
}

bool AddExtension(X509* cert, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  Owned<X509_EXTENSION> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str()));
  return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

Owned<X509> MakeCertificate(EVP_PKEY* key, const std::string& cn) {
  Owned<X509> cert(X509_new());
  Owned<BIGNUM> serial(BN_new());
  if (!cert || !serial || !BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY))
    return nullptr;
  if (!BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get()))) return nullptr;
  if (!X509_set_version(cert.get(), X509_VERSION_3) ||
      !X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0) ||
      !X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValiditySeconds) ||
      !X509_set_pubkey(cert.get(), key)) {
    return nullptr;
  }
  X509_NAME* name = X509_get_subject_name(cert.get());
  if (!X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                  reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0) ||
      !X509_set_issuer_name(cert.get(), name)) {
    return nullptr;
  }
  if (!AddExtension(cert.get(), NID_subject_key_identifier, "hash")) return nullptr;
  std::string san = AlternativeName(cn);
  if (!san.empty() && !AddExtension(cert.get(), NID_subject_alt_name, san)) return nullptr;
  if (!X509_sign(cert.get(), key, EVP_sha256())) return nullptr;
  return cert;
}

}  // namespace

std::string CertificatePath() { return PrivateDirectory() + kCertificateFile; }
std::string KeyPath() { return PrivateDirectory() + kKeyFile; }

bool UseServerCertificate(SSL_CTX* ctx, std::string* error) {
  Owned<X509> cert = LoadCertificate();
  Owned<EVP_PKEY> key = LoadKey();
  if (!cert || !key) {
    *error = "No server certificate: " + CertificatePath() + " and its key " + KeyPath() +
             " could not be read.";
    return false;
  }
  if (SSL_CTX_use_certificate(ctx, cert.get()) != 1 ||
      SSL_CTX_use_PrivateKey(ctx, key.get()) != 1 || SSL_CTX_check_private_key(ctx) != 1) {
    *error = "The server certificate " + CertificatePath() + " does not match its key.";
    return false;
  }
  return true;
}

}  // namespace vyk::tlslink

using namespace vyk::tlslink;

extern "C" {

int sslServerCertExists(void) { return UsableCertificate() ? 1 : 0; }

int sslSignedCertExists(void) {
  Owned<X509> cert = UsableCertificate();
  return cert && X509_self_signed(cert.get(), 0) == 0 ? 1 : 0;
}

int sslGenerateCertificate(const char* commonName) {
  std::string cn = commonName && *commonName ? commonName : "localhost";
  if (cn.size() > kMaxCommonName) return 0;
  if (!OPENSSL_init_ssl(0, nullptr)) return 0;
  Owned<EVP_PKEY> key(EVP_EC_gen("P-256"));
  if (!key) return 0;
  Owned<X509> cert = MakeCertificate(key.get(), cn);
  Owned<BIO> keyPem(BIO_new(BIO_s_mem()));
  Owned<BIO> certPem(BIO_new(BIO_s_mem()));
  if (!cert || !keyPem || !certPem ||
      !PEM_write_bio_PrivateKey(keyPem.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) ||
      !PEM_write_bio_X509(certPem.get(), cert.get())) {
    return 0;
  }
  // Both files are written whole beside their final names before either replaces the old
  // one, so a failure leaves the previous certificate in place.
  std::string keyTmp = WriteTemporary(KeyPath(), keyPem.get());
  std::string certTmp = keyTmp.empty() ? "" : WriteTemporary(CertificatePath(), certPem.get());
  bool ok = !certTmp.empty() && ::rename(keyTmp.c_str(), KeyPath().c_str()) == 0 &&
            ::rename(certTmp.c_str(), CertificatePath().c_str()) == 0;
  if (!ok) {
    if (!keyTmp.empty()) ::unlink(keyTmp.c_str());
    if (!certTmp.empty()) ::unlink(certTmp.c_str());
  }
  return ok ? 1 : 0;
}

}  // extern "C"
