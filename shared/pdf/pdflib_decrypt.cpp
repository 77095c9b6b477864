// What the byte reader decrypts an encrypted file with: the file's key as QPDF made it when it opened
// the file and proved its password, the key of each object made from it as QPDF makes it
// (QPDF::compute_data_key), and the ciphers of the platform's libcrypto, which decrypts a stream at
// once where QPDF's own provider takes a call for each 16 bytes. Which data are encrypted follows
// QPDF's reading: strings under the handler's /StrF, streams under its /StmF, the cross-reference
// stream and (where the handler says so) metadata in the clear; what it cannot be sure of is QPDF's.
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_library.h"

// MD5's one call (kept by libcrypto 3 beside the fetched digests, which set up a store first).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/opensslv.h>
#include <openssl/provider.h>

#include <algorithm>
#include <climits>

namespace pdfimpl {

struct FileKey {
  std::string key;  // the file's key
  int v = 0, r = 0;
  Cipher streams = Cipher::kNone, strings = Cipher::kNone;
  bool encrypt_metadata = true;
  QPDFObjGen dictionary;  // the /Encrypt dictionary's object, whose strings are stored as they are
};

namespace {

// libcrypto, opened the first time an encrypted file is read from its bytes (see pdflib_library.h);
// its soname is the major version the headers are of. Null where it cannot be opened or lacks a
// function (its files are then read by QPDF).
#define VORANTE_STRINGIFY2(x) #x
#define VORANTE_STRINGIFY(x) VORANTE_STRINGIFY2(x)
struct Crypto {
  decltype(&::OSSL_LIB_CTX_new) lib_ctx_new = nullptr;
  decltype(&::OSSL_PROVIDER_load) provider_load = nullptr;
  decltype(&::EVP_CIPHER_fetch) cipher_fetch = nullptr;
  decltype(&::EVP_CIPHER_CTX_new) cipher_ctx_new = nullptr;
  decltype(&::EVP_CIPHER_CTX_set_key_length) set_key_length = nullptr;
  decltype(&::EVP_CIPHER_CTX_set_padding) set_padding = nullptr;
  decltype(&::EVP_DecryptInit_ex2) decrypt_init = nullptr;
  decltype(&::EVP_DecryptUpdate) decrypt_update = nullptr;
  decltype(&::MD5) md5 = nullptr;
};

const Crypto* crypto() {
  static const Crypto* loaded = []() -> const Crypto* {
    void* lib = open_library({"libcrypto.so." VORANTE_STRINGIFY(OPENSSL_VERSION_MAJOR)});
    static Crypto c;
    const bool all = lib && bind_function(lib, c.lib_ctx_new, "OSSL_LIB_CTX_new") &&
                     bind_function(lib, c.provider_load, "OSSL_PROVIDER_load") &&
                     bind_function(lib, c.cipher_fetch, "EVP_CIPHER_fetch") &&
                     bind_function(lib, c.cipher_ctx_new, "EVP_CIPHER_CTX_new") &&
                     bind_function(lib, c.set_key_length, "EVP_CIPHER_CTX_set_key_length") &&
                     bind_function(lib, c.set_padding, "EVP_CIPHER_CTX_set_padding") &&
                     bind_function(lib, c.decrypt_init, "EVP_DecryptInit_ex2") &&
                     bind_function(lib, c.decrypt_update, "EVP_DecryptUpdate") && bind_function(lib, c.md5, "MD5");
    return all ? &c : nullptr;
  }();
  return loaded;
}

// The ciphers, each fetched once when a file first needs it into a library context of the layer's
// own (a fetch sets up its provider's store: an AES file pays nothing for RC4): RC4 is in
// libcrypto's legacy provider, which the program's other users of libcrypto should not find loaded.
// Null where libcrypto lacks one (its files are then read by QPDF).
struct Ciphers {
  OSSL_LIB_CTX* context = nullptr;
  EVP_CIPHER_CTX* state = nullptr;
  // The AES cipher and key state was last set up with: a key's schedule is made once for the
  // many calls of one object (its padding told, then its data) and of AES-256's one file key.
  const EVP_CIPHER* keyed = nullptr;
  std::string key;
  const Crypto* f = crypto();
  Ciphers() {
    if (!f) return;
    context = f->lib_ctx_new();
    if (!context) return;
    f->provider_load(context, "default");
    state = f->cipher_ctx_new();
  }
  EVP_CIPHER* rc4() {
    if (!rc4_fetched && context) {
      rc4_fetched = true;
      f->provider_load(context, "legacy");
      rc4_ = f->cipher_fetch(context, "RC4", nullptr);
    }
    return rc4_;
  }
  EVP_CIPHER* aes(size_t key_size) {
    if (key_size != 16 && key_size != 32) return nullptr;
    const int i = key_size == 16 ? 0 : 1;
    if (!aes_fetched[i] && context) {
      aes_fetched[i] = true;
      aes_[i] = f->cipher_fetch(context, i == 0 ? "AES-128-CBC" : "AES-256-CBC", nullptr);
    }
    return aes_[i];
  }

private:
  EVP_CIPHER* rc4_ = nullptr;
  EVP_CIPHER* aes_[2] = {nullptr, nullptr};
  bool rc4_fetched = false;
  bool aes_fetched[2] = {false, false};
};

Ciphers& ciphers() {
  static Ciphers c;
  return c;
}

// The cipher a handler method stands for; false for one QPDF does not know.
bool cipher_of(QPDF::encryption_method_e m, Cipher& c) {
  switch (m) {
    case QPDF::e_none: c = Cipher::kNone; return true;
    case QPDF::e_rc4: c = Cipher::kRc4; return true;
    case QPDF::e_aes:
    case QPDF::e_aesv3: c = Cipher::kAes; return true;
    default: return false;
  }
}

DataKey key_for(const FileKey& k, QPDFObjGen og, Cipher c) {
  DataKey d;
  if (c == Cipher::kNone) return d;
  d.cipher = c;
  // As QPDF::compute_data_key makes it: AES-256's is the file's key; else MD5 of the file's key, the
  // object's number (three bytes) and generation (two), low bytes first, and "sAlT" for AES, cut to
  // 16 bytes. Hashed by libcrypto's MD5 itself (a fetched digest costs more than the hash of some
  // 25 bytes, QPDF's provider some five times the hash): one for each object a job reads.
  if (k.v >= 5) {
    d.key = k.key;
    return d;
  }
  std::string in = k.key;
  const unsigned obj = static_cast<unsigned>(og.getObj()), gen = static_cast<unsigned>(og.getGen());
  for (unsigned b : {obj, obj >> 8, obj >> 16, gen, gen >> 8}) in.push_back(static_cast<char>(b & 0xff));
  if (c == Cipher::kAes) in += "sAlT";
  const Crypto* f = crypto();
  if (!f) {
    d.key = QPDF::compute_data_key(k.key, og.getObj(), og.getGen(), c == Cipher::kAes, k.v, k.r);
    return d;
  }
  unsigned char digest[MD5_DIGEST_LENGTH];
  f->md5(reinterpret_cast<const unsigned char*>(in.data()), in.size(), digest);
  d.key.assign(reinterpret_cast<const char*>(digest), std::min<size_t>(in.size(), 16));
  return d;
}

// `size` bytes of AES-CBC ciphertext at in decrypted with the vector iv into out (no padding taken off).
bool aes_blocks(const DataKey& k, const unsigned char* iv, const unsigned char* in, size_t size, unsigned char* out) {
  Ciphers& c = ciphers();
  EVP_CIPHER* aes = c.aes(k.key.size());
  if (!aes || !c.state || size % 16 != 0 || size > static_cast<size_t>(INT_MAX)) return false;
  int n = 0;
  const bool same = c.keyed == aes && c.key == k.key;
  const auto* key = reinterpret_cast<const unsigned char*>(k.key.data());
  c.keyed = nullptr;
  if (c.f->decrypt_init(c.state, same ? nullptr : aes, same ? nullptr : key, iv, nullptr) != 1 ||
      c.f->set_padding(c.state, 0) != 1 || c.f->decrypt_update(c.state, out, &n, in, static_cast<int>(size)) != 1)
    return false;
  c.keyed = aes;
  c.key = k.key;
  return static_cast<size_t>(n) == size;
}

// What QPDF takes off the end of decrypted AES data: the last byte's count of bytes, 1 to 16, where
// they all hold it (QPDF also takes a 0 as nothing to take off: not sure of it, the byte reader leaves
// such data to QPDF); -1 for anything else.
int padding(const unsigned char* last_block) {
  const int n = last_block[15];
  if (n < 1 || n > 16) return -1;
  for (int i = 16 - n; i < 16; ++i)
    if (last_block[i] != n) return -1;
  return n;
}

}  // namespace

std::shared_ptr<const FileKey> file_key(QPDF& pdf) {
  int r = 0, p = 0, v = 0;
  QPDF::encryption_method_e streams{}, strings{}, files{};
  if (!pdf.isEncrypted(r, p, v, streams, strings, files)) return nullptr;
  // A key QPDF was handed (a file whose pages and strings are in the clear) proves nothing here.
  if (!pdf.userPasswordMatched() && !pdf.ownerPasswordMatched()) return nullptr;
  QPDFObjectHandle encrypt = pdf.getTrailer().getKey("/Encrypt");
  auto k = std::make_shared<FileKey>();
  k->key = pdf.getEncryptionKey();
  k->v = v;
  k->r = r;
  if (k->key.empty() || !encrypt.isDictionary()) return nullptr;
  if (v < 4) {
    k->streams = k->strings = Cipher::kRc4;
  } else {
    Cipher attachments = Cipher::kNone;
    if (!cipher_of(streams, k->streams) || !cipher_of(strings, k->strings) || !cipher_of(files, attachments))
      return nullptr;
    // Attachments under a filter of their own: QPDF tells them by where they are reached from.
    if (attachments != k->streams) return nullptr;
    QPDFObjectHandle metadata = encrypt.getKey("/EncryptMetadata");
    k->encrypt_metadata = metadata.isBool() ? metadata.getBoolValue() : true;
  }
  if (encrypt.isIndirect()) k->dictionary = encrypt.getObjGen();
  Ciphers& c = ciphers();
  for (Cipher used : {k->streams, k->strings}) {
    if (used == Cipher::kRc4 && !c.rc4()) return nullptr;
    if (used == Cipher::kAes && !c.aes(key_for(*k, QPDFObjGen(1, 0), Cipher::kAes).key.size())) return nullptr;
  }
  return k;
}

bool is_encryption_dictionary(const FileKey& k, QPDFObjGen og) { return og == k.dictionary; }

DataKey string_key(const FileKey& k, QPDFObjGen og) { return key_for(k, og, k.strings); }
bool strings_clear(const FileKey& k) { return k.strings == Cipher::kNone; }

DataKey stream_key(const FileKey& k, QPDFObjGen og, std::string_view type) {
  if (type == "/XRef" || (k.v >= 4 && !k.encrypt_metadata && type == "/Metadata")) return DataKey();
  return key_for(k, og, k.streams);
}

bool decrypts(const DataKey& k, const char* data, size_t size) {
  if (k.cipher != Cipher::kAes || size == 0) return true;
  // A vector and whole blocks, the last padded: its last block decrypted alone tells.
  if (size < 32 || size % 16 != 0) return false;
  const auto* in = reinterpret_cast<const unsigned char*>(data);
  unsigned char last[16];
  return aes_blocks(k, in + size - 32, in + size - 16, 16, last) && padding(last) > 0;
}

bool decrypt(const DataKey& k, const char* data, size_t size, std::string& out) {
  out.clear();
  if (size == 0) return true;  // as QPDF reads nothing encrypted
  const auto* in = reinterpret_cast<const unsigned char*>(data);
  if (k.cipher == Cipher::kRc4) {
    Ciphers& c = ciphers();
    if (!c.rc4() || !c.state || size > static_cast<size_t>(INT_MAX)) return false;
    out.resize(size);
    int n = 0;
    const auto* key = reinterpret_cast<const unsigned char*>(k.key.data());
    c.keyed = nullptr;  // the state is RC4's now
    // RC4's keys here are 5 to 16 bytes: the length is set before the key.
    if (c.f->decrypt_init(c.state, c.rc4(), nullptr, nullptr, nullptr) != 1 ||
        c.f->set_key_length(c.state, static_cast<int>(k.key.size())) != 1 ||
        c.f->decrypt_init(c.state, nullptr, key, nullptr, nullptr) != 1 ||
        c.f->decrypt_update(c.state, reinterpret_cast<unsigned char*>(out.data()), &n, in, static_cast<int>(size)) != 1 ||
        static_cast<size_t>(n) != size) {
      out.clear();
      return false;
    }
    return true;
  }
  if (k.cipher != Cipher::kAes) {
    out.assign(data, size);
    return true;
  }
  if (size < 32 || size % 16 != 0) return false;
  out.resize(size - 16);
  auto* plain = reinterpret_cast<unsigned char*>(out.data());
  const int pad = aes_blocks(k, in, in + 16, size - 16, plain) ? padding(plain + out.size() - 16) : -1;
  if (pad < 0) {
    out.clear();
    return false;
  }
  out.resize(out.size() - static_cast<size_t>(pad));
  return true;
}

bool without_crypt_filter(QPDFObjectHandle& filter, QPDFObjectHandle& parms) {
  if (filter.isNameAndEquals("/Crypt")) {
    filter = parms = QPDFObjectHandle::newNull();
    return true;
  }
  if (!filter.isArray()) return false;
  std::vector<QPDFObjectHandle> names = filter.getArrayAsVector(), kept_names, kept_parms;
  if (std::none_of(names.begin(), names.end(), [](QPDFObjectHandle n) { return n.isNameAndEquals("/Crypt"); }))
    return false;
  const bool each = parms.isArray();
  bool any_parms = false;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].isNameAndEquals("/Crypt")) continue;
    kept_names.push_back(names[i]);
    QPDFObjectHandle p = each && static_cast<int>(i) < parms.getArrayNItems() ? parms.getArrayItem(static_cast<int>(i))
                                                                             : QPDFObjectHandle::newNull();
    any_parms = any_parms || !p.isNull();
    kept_parms.push_back(p);
  }
  filter = kept_names.empty() ? QPDFObjectHandle::newNull() : QPDFObjectHandle::newArray(kept_names);
  parms = any_parms ? QPDFObjectHandle::newArray(kept_parms) : QPDFObjectHandle::newNull();
  return true;
}

}  // namespace pdfimpl
