/*
 * Loads libcrypto at run time and fills a table of function pointers by symbol name, through which
 * callers reach OpenSSL. The first get() runs open(), which either returns a complete table or
 * throws; later calls return the same table. isOpen() reads a flag and does not itself load the
 * library.
 */
#include "platform/backend/accounts/crypto_library.h"

#include <QLibrary>

#include <atomic>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace dorv::platform::backend::accounts {

namespace {

// Atomic because one thread may ask isOpen() while another is still inside open().
std::atomic<bool> gOpen{false};

CryptoLibrary open() {
#if defined(_WIN32)
  static QLibrary library(QStringLiteral("libcrypto-3-x64"));
#else
  static QLibrary library(QStringLiteral("crypto"), 3);
#endif
  if (!library.load())
    throw std::runtime_error("the signing library (libcrypto) cannot be opened: " +
                             library.errorString().toStdString());
  CryptoLibrary c{};
  auto resolve = [](auto& slot, const char* name) {
    auto* fn = library.resolve(name);
    if (!fn) throw std::runtime_error(std::string("the signing library lacks ") + name);
    // The slot's type comes from the OpenSSL header declaration, so the cast gives the untyped
    // symbol the matching signature.
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(fn);
  };
// DORV_RESOLVE(BIO_new) looks up "BIO_new" and fills c.BIO_new. A field added to the struct needs
// its own line here, or it stays null.
#define DORV_RESOLVE(name) resolve(c.name, #name)
  DORV_RESOLVE(BIO_new);
  DORV_RESOLVE(BIO_s_mem);
  DORV_RESOLVE(BIO_new_mem_buf);
  DORV_RESOLVE(BIO_ctrl);
  DORV_RESOLVE(BIO_free);
  DORV_RESOLVE(PEM_write_bio_PrivateKey);
  DORV_RESOLVE(PEM_read_bio_PrivateKey);
  DORV_RESOLVE(i2d_PUBKEY);
  DORV_RESOLVE(CRYPTO_free);
  DORV_RESOLVE(EVP_PKEY_Q_keygen);
  DORV_RESOLVE(EVP_PKEY_get_base_id);
  DORV_RESOLVE(EVP_PKEY_free);
  DORV_RESOLVE(EVP_MD_CTX_new);
  DORV_RESOLVE(EVP_MD_CTX_free);
  DORV_RESOLVE(EVP_sha256);
  DORV_RESOLVE(EVP_DigestSignInit);
  DORV_RESOLVE(EVP_DigestSign);
  DORV_RESOLVE(EVP_DigestVerifyInit);
  DORV_RESOLVE(EVP_DigestVerify);
  DORV_RESOLVE(ECDSA_SIG_new);
  DORV_RESOLVE(ECDSA_SIG_free);
  DORV_RESOLVE(ECDSA_SIG_get0_r);
  DORV_RESOLVE(ECDSA_SIG_get0_s);
  DORV_RESOLVE(ECDSA_SIG_set0);
  DORV_RESOLVE(d2i_ECDSA_SIG);
  DORV_RESOLVE(i2d_ECDSA_SIG);
  DORV_RESOLVE(BN_bin2bn);
  DORV_RESOLVE(BN_bn2binpad);
  DORV_RESOLVE(BN_free);
  DORV_RESOLVE(d2i_PUBKEY);
  DORV_RESOLVE(EVP_PKEY_get_bits);
  DORV_RESOLVE(EVP_PKEY_get_bn_param);
  DORV_RESOLVE(EVP_PKEY_get_octet_string_param);
  DORV_RESOLVE(BN_num_bits);
  DORV_RESOLVE(BN_bn2bin);
#undef DORV_RESOLVE
  // Set only after the last lookup succeeded, so a missing function leaves isOpen() false although
  // the library itself was loaded.
  gOpen = true;
  return c;
}

}  // namespace

const CryptoLibrary& CryptoLibrary::get() {
  // Thread-safe once: the store's and the web server's threads may both ask first. A failure is
  // thrown to each caller again (the static is then left unmade).
  static const CryptoLibrary library = open();
  return library;
}

bool CryptoLibrary::isOpen() { return gOpen; }

}  // namespace dorv::platform::backend::accounts
