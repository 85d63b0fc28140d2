// The backend's own ES256 (ECDSA P-256, SHA-256) key that signs every token it issues.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace dorv::platform::backend::accounts {

class SigningKey {
 public:
  // Loads the PEM key at `path`, or creates a new key there (mode 0600) when the file is missing.
  // Throws std::runtime_error when an existing file cannot be read as a key or a new one cannot
  // be stored: issuing tokens with a key that is lost at the next start would sign users out.
  static SigningKey loadOrCreate(const QString& path);
  // A key that lives only in memory (tests of forged tokens sign with one of these).
  static SigningKey generate();
  // The key of a PEM text (throws std::runtime_error when it holds no EC key), and the PEM text of
  // a new key: for keys kept in a database rather than a file.
  static SigningKey fromPem(const QByteArray& pem);
  static QByteArray newPem();

  SigningKey(SigningKey&&) noexcept;
  SigningKey& operator=(SigningKey&&) noexcept;
  ~SigningKey();

  // The JOSE form of an ES256 signature: r and s as 32 bytes each.
  QByteArray sign(const QByteArray& data) const;
  bool verify(const QByteArray& data, const QByteArray& signature) const;
  // A short id of the public key, carried in token headers ("kid").
  QString keyId() const { return keyId_; }

 private:
  struct Impl;
  explicit SigningKey(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  QString keyId_;
};

}  // namespace dorv::platform::backend::accounts
