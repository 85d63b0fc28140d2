/*
 * Keeps an EC key in libcrypto and signs and verifies with it. Keys are generated or read from PEM
 * text, and pass through the private constructor, which derives the key id. libcrypto works with
 * DER signatures of varying length while tokens carry 64 raw bytes, so sign and verify convert
 * between the two. Temporary libcrypto objects are freed by hand; the key of a SigningKey belongs
 * to its Impl.
 */
#include "platform/backend/accounts/signing_key.h"

#include "platform/backend/accounts/private_file.h"

#include <QCryptographicHash>
#include <QFile>

#include <stdexcept>

#include "platform/backend/accounts/crypto_library.h"

namespace dorv::platform::backend::accounts {

struct SigningKey::Impl {
  // Opened before any key exists, so every key outlives nothing it needs.
  const CryptoLibrary& c = CryptoLibrary::get();
  EVP_PKEY* key = nullptr;
  ~Impl() { c.EVP_PKEY_free(key); }
};

namespace {

constexpr int kCoordinateSize = 32;

// The PEM is unencrypted, as no cipher or passphrase is given. The result is empty when libcrypto
// cannot write the key.
QByteArray privatePem(const CryptoLibrary& c, EVP_PKEY* key) {
  BIO* bio = c.BIO_new(c.BIO_s_mem());
  QByteArray out;
  if (c.PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1) {
    char* data = nullptr;
    // BIO_get_mem_data, which is a macro over BIO_ctrl.
    const long size = c.BIO_ctrl(bio, BIO_CTRL_INFO, 0, reinterpret_cast<char*>(&data));
    // Copied, because data points into the BIO's own memory, which BIO_free releases.
    out = QByteArray(data, static_cast<int>(size));
  }
  c.BIO_free(bio);
  return out;
}

QByteArray publicDer(const CryptoLibrary& c, EVP_PKEY* key) {
  unsigned char* der = nullptr;
  // With a null pointer passed in, libcrypto allocates the buffer, and the caller has to free it.
  const int size = c.i2d_PUBKEY(key, &der);
  if (size <= 0) return {};
  QByteArray out(reinterpret_cast<const char*>(der), size);
  c.CRYPTO_free(der, OPENSSL_FILE, OPENSSL_LINE);
  return out;
}

EVP_PKEY* newKey(const CryptoLibrary& c) {
  EVP_PKEY* key = c.EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  if (!key) throw std::runtime_error("could not generate a signing key");
  return key;
}

}  // namespace

// The id depends only on the public key, so a key loaded again from its PEM keeps its id: the
// first 12 digest bytes as 24 hex digits.
SigningKey::SigningKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  const QByteArray digest = QCryptographicHash::hash(publicDer(impl_->c, impl_->key), QCryptographicHash::Sha256);
  keyId_ = QString::fromLatin1(digest.left(12).toHex());
}
// Defaulted here because unique_ptr needs the complete Impl to destroy it. A moved-from key has no
// Impl, so it must not be used to sign or verify.
SigningKey::SigningKey(SigningKey&&) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&&) noexcept = default;
SigningKey::~SigningKey() = default;

SigningKey SigningKey::generate() {
  auto impl = std::make_unique<Impl>();
  impl->key = newKey(impl->c);
  return SigningKey(std::move(impl));
}

SigningKey SigningKey::fromPem(const QByteArray& pem) {
  auto impl = std::make_unique<Impl>();
  const CryptoLibrary& c = impl->c;
  // The BIO reads pem in place, without a copy, so pem has to outlive it.
  BIO* bio = c.BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
  impl->key = c.PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  c.BIO_free(bio);
  if (!impl->key || c.EVP_PKEY_get_base_id(impl->key) != EVP_PKEY_EC)
    throw std::runtime_error("the signing key does not hold an EC key");
  return SigningKey(std::move(impl));
}

QByteArray SigningKey::newPem() {
  const CryptoLibrary& c = CryptoLibrary::get();
  EVP_PKEY* key = newKey(c);
  const QByteArray pem = privatePem(c, key);
  c.EVP_PKEY_free(key);
  if (pem.isEmpty()) throw std::runtime_error("the signing key cannot be written");
  return pem;
}

SigningKey SigningKey::loadOrCreate(const QString& path) {
  QFile file(path);
  if (file.exists()) {
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("the signing key cannot be read");
    SigningKey key = fromPem(file.readAll());
    restrictToOwner(path);
    return key;
  }
  auto impl = std::make_unique<Impl>();
  impl->key = newKey(impl->c);
  // Stored before it is returned, so no token is signed with a key whose write failed.
  if (!writePrivateFile(path, privatePem(impl->c, impl->key)))
    throw std::runtime_error("the signing key cannot be stored");
  return SigningKey(std::move(impl));
}

QByteArray SigningKey::sign(const QByteArray& data) const {
  const CryptoLibrary& c = impl_->c;
  EVP_MD_CTX* ctx = c.EVP_MD_CTX_new();
  QByteArray der;
  size_t size = 0;
  // The first EVP_DigestSign, with no buffer, gives the largest size the DER can take; the second
  // signs and sets the real size, which can be smaller, hence the second resize.
  if (c.EVP_DigestSignInit(ctx, nullptr, c.EVP_sha256(), nullptr, impl_->key) == 1 &&
      c.EVP_DigestSign(ctx, nullptr, &size, reinterpret_cast<const unsigned char*>(data.constData()),
                       static_cast<size_t>(data.size())) == 1) {
    der.resize(static_cast<qsizetype>(size));
    if (c.EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(der.data()), &size,
                         reinterpret_cast<const unsigned char*>(data.constData()),
                         static_cast<size_t>(data.size())) == 1)
      der.resize(static_cast<qsizetype>(size));
    else
      der.clear();
  }
  c.EVP_MD_CTX_free(ctx);
  if (der.isEmpty()) throw std::runtime_error("signing failed");

  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
  ECDSA_SIG* sig = c.d2i_ECDSA_SIG(nullptr, &p, der.size());
  if (!sig) throw std::runtime_error("signing failed");
  QByteArray raw(2 * kCoordinateSize, '\0');
  // Padded to full width: an r that needs only 31 bytes gets a leading 00, so s still starts at
  // byte 32. Both numbers belong to sig and are freed with it.
  c.BN_bn2binpad(c.ECDSA_SIG_get0_r(sig), reinterpret_cast<unsigned char*>(raw.data()), kCoordinateSize);
  c.BN_bn2binpad(c.ECDSA_SIG_get0_s(sig), reinterpret_cast<unsigned char*>(raw.data()) + kCoordinateSize,
                 kCoordinateSize);
  c.ECDSA_SIG_free(sig);
  return raw;
}

bool SigningKey::verify(const QByteArray& data, const QByteArray& signature) const {
  if (signature.size() != 2 * kCoordinateSize) return false;
  const CryptoLibrary& c = impl_->c;
  const auto* raw = reinterpret_cast<const unsigned char*>(signature.constData());
  ECDSA_SIG* sig = c.ECDSA_SIG_new();
  BIGNUM* r = c.BN_bin2bn(raw, kCoordinateSize, nullptr);
  BIGNUM* s = c.BN_bin2bn(raw + kCoordinateSize, kCoordinateSize, nullptr);
  // Once ECDSA_SIG_set0 succeeds, sig owns r and s, and freeing sig frees them. Until then they
  // are freed separately; these free functions accept null.
  if (!sig || !r || !s || c.ECDSA_SIG_set0(sig, r, s) != 1) {
    c.BN_free(r);
    c.BN_free(s);
    c.ECDSA_SIG_free(sig);
    return false;
  }
  unsigned char* der = nullptr;
  const int derSize = c.i2d_ECDSA_SIG(sig, &der);
  c.ECDSA_SIG_free(sig);
  if (derSize <= 0) return false;

  EVP_MD_CTX* ctx = c.EVP_MD_CTX_new();
  const bool ok = c.EVP_DigestVerifyInit(ctx, nullptr, c.EVP_sha256(), nullptr, impl_->key) == 1 &&
                  c.EVP_DigestVerify(ctx, der, static_cast<size_t>(derSize),
                                     reinterpret_cast<const unsigned char*>(data.constData()),
                                     static_cast<size_t>(data.size())) == 1;
  c.EVP_MD_CTX_free(ctx);
  c.CRYPTO_free(der, OPENSSL_FILE, OPENSSL_LINE);
  return ok;
}

}  // namespace dorv::platform::backend::accounts
