// OpenSSL's libcrypto, opened when the backend first makes, reads or uses its signing key rather
// than with the program: a start that issues no token never loads it. The functions the signing
// key calls are looked up once, by name, when the library is opened.
#pragma once

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/core_names.h>
#include <openssl/x509.h>

namespace dorv::platform::backend::accounts {

struct CryptoLibrary {
  decltype(&::BIO_new) BIO_new;
  decltype(&::BIO_s_mem) BIO_s_mem;
  decltype(&::BIO_new_mem_buf) BIO_new_mem_buf;
  decltype(&::BIO_ctrl) BIO_ctrl;
  decltype(&::BIO_free) BIO_free;
  decltype(&::PEM_write_bio_PrivateKey) PEM_write_bio_PrivateKey;
  decltype(&::PEM_read_bio_PrivateKey) PEM_read_bio_PrivateKey;
  decltype(&::i2d_PUBKEY) i2d_PUBKEY;
  decltype(&::CRYPTO_free) CRYPTO_free;
  decltype(&::EVP_PKEY_Q_keygen) EVP_PKEY_Q_keygen;
  decltype(&::EVP_PKEY_get_base_id) EVP_PKEY_get_base_id;
  decltype(&::EVP_PKEY_free) EVP_PKEY_free;
  decltype(&::EVP_MD_CTX_new) EVP_MD_CTX_new;
  decltype(&::EVP_MD_CTX_free) EVP_MD_CTX_free;
  decltype(&::EVP_sha256) EVP_sha256;
  decltype(&::EVP_DigestSignInit) EVP_DigestSignInit;
  decltype(&::EVP_DigestSign) EVP_DigestSign;
  decltype(&::EVP_DigestVerifyInit) EVP_DigestVerifyInit;
  decltype(&::EVP_DigestVerify) EVP_DigestVerify;
  decltype(&::ECDSA_SIG_new) ECDSA_SIG_new;
  decltype(&::ECDSA_SIG_free) ECDSA_SIG_free;
  decltype(&::ECDSA_SIG_get0_r) ECDSA_SIG_get0_r;
  decltype(&::ECDSA_SIG_get0_s) ECDSA_SIG_get0_s;
  decltype(&::ECDSA_SIG_set0) ECDSA_SIG_set0;
  decltype(&::d2i_ECDSA_SIG) d2i_ECDSA_SIG;
  decltype(&::i2d_ECDSA_SIG) i2d_ECDSA_SIG;
  decltype(&::BN_bin2bn) BN_bin2bn;
  decltype(&::BN_bn2binpad) BN_bn2binpad;
  decltype(&::BN_free) BN_free;
  // Identity providers' public keys (JWKS) and the tests' keys of made-up providers.
  decltype(&::d2i_PUBKEY) d2i_PUBKEY;
  decltype(&::EVP_PKEY_get_bits) EVP_PKEY_get_bits;
  decltype(&::EVP_PKEY_get_bn_param) EVP_PKEY_get_bn_param;
  decltype(&::EVP_PKEY_get_octet_string_param) EVP_PKEY_get_octet_string_param;
  decltype(&::BN_num_bits) BN_num_bits;
  decltype(&::BN_bn2bin) BN_bn2bin;

  // The library, opened on the first call from any thread. Throws std::runtime_error naming what
  // is missing when it cannot be opened or lacks a function.
  static const CryptoLibrary& get();
  // Whether it has been opened in this process (tests check that a start leaves it closed).
  static bool isOpen();
};

}  // namespace dorv::platform::backend::accounts
