#include "platform/backend/accounts/signing_key.h"

#include "platform/backend/accounts/private_file.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/bio.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <stdexcept>

namespace dorv::platform::backend::accounts {

struct SigningKey::Impl {
  EVP_PKEY* key = nullptr;
  ~Impl() { EVP_PKEY_free(key); }
};

namespace {

constexpr int kCoordinateSize = 32;

QByteArray privatePem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  QByteArray out;
  if (PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    out = QByteArray(data, static_cast<int>(size));
  }
  BIO_free(bio);
  return out;
}

QByteArray publicDer(EVP_PKEY* key) {
  unsigned char* der = nullptr;
  const int size = i2d_PUBKEY(key, &der);
  if (size <= 0) return {};
  QByteArray out(reinterpret_cast<const char*>(der), size);
  OPENSSL_free(der);
  return out;
}

EVP_PKEY* newKey() {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  if (!key) throw std::runtime_error("could not generate a signing key");
  return key;
}

}  // namespace

SigningKey::SigningKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  const QByteArray digest = QCryptographicHash::hash(publicDer(impl_->key), QCryptographicHash::Sha256);
  keyId_ = QString::fromLatin1(digest.left(12).toHex());
}
SigningKey::SigningKey(SigningKey&&) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&&) noexcept = default;
SigningKey::~SigningKey() = default;

SigningKey SigningKey::generate() {
  auto impl = std::make_unique<Impl>();
  impl->key = newKey();
  return SigningKey(std::move(impl));
}

SigningKey SigningKey::loadOrCreate(const QString& path) {
  auto impl = std::make_unique<Impl>();
  QFile file(path);
  if (file.exists()) {
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("the signing key cannot be read");
    const QByteArray pem = file.readAll();
    BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
    impl->key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!impl->key || EVP_PKEY_get_base_id(impl->key) != EVP_PKEY_EC)
      throw std::runtime_error("the signing key file does not hold an EC key");
    restrictToOwner(path);
  } else {
    impl->key = newKey();
    if (!writePrivateFile(path, privatePem(impl->key)))
      throw std::runtime_error("the signing key cannot be stored");
  }
  return SigningKey(std::move(impl));
}

QByteArray SigningKey::sign(const QByteArray& data) const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  QByteArray der;
  size_t size = 0;
  if (EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, impl_->key) == 1 &&
      EVP_DigestSign(ctx, nullptr, &size, reinterpret_cast<const unsigned char*>(data.constData()),
                     static_cast<size_t>(data.size())) == 1) {
    der.resize(static_cast<qsizetype>(size));
    if (EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(der.data()), &size,
                       reinterpret_cast<const unsigned char*>(data.constData()),
                       static_cast<size_t>(data.size())) == 1)
      der.resize(static_cast<qsizetype>(size));
    else
      der.clear();
  }
  EVP_MD_CTX_free(ctx);
  if (der.isEmpty()) throw std::runtime_error("signing failed");

  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
  ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &p, der.size());
  if (!sig) throw std::runtime_error("signing failed");
  QByteArray raw(2 * kCoordinateSize, '\0');
  BN_bn2binpad(ECDSA_SIG_get0_r(sig), reinterpret_cast<unsigned char*>(raw.data()), kCoordinateSize);
  BN_bn2binpad(ECDSA_SIG_get0_s(sig), reinterpret_cast<unsigned char*>(raw.data()) + kCoordinateSize,
               kCoordinateSize);
  ECDSA_SIG_free(sig);
  return raw;
}

bool SigningKey::verify(const QByteArray& data, const QByteArray& signature) const {
  if (signature.size() != 2 * kCoordinateSize) return false;
  const auto* raw = reinterpret_cast<const unsigned char*>(signature.constData());
  ECDSA_SIG* sig = ECDSA_SIG_new();
  BIGNUM* r = BN_bin2bn(raw, kCoordinateSize, nullptr);
  BIGNUM* s = BN_bin2bn(raw + kCoordinateSize, kCoordinateSize, nullptr);
  if (!sig || !r || !s || ECDSA_SIG_set0(sig, r, s) != 1) {
    BN_free(r);
    BN_free(s);
    ECDSA_SIG_free(sig);
    return false;
  }
  unsigned char* der = nullptr;
  const int derSize = i2d_ECDSA_SIG(sig, &der);
  ECDSA_SIG_free(sig);
  if (derSize <= 0) return false;

  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  const bool ok =
      EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, impl_->key) == 1 &&
      EVP_DigestVerify(ctx, der, static_cast<size_t>(derSize),
                       reinterpret_cast<const unsigned char*>(data.constData()),
                       static_cast<size_t>(data.size())) == 1;
  EVP_MD_CTX_free(ctx);
  OPENSSL_free(der);
  return ok;
}

}  // namespace dorv::platform::backend::accounts
