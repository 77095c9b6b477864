// What the byte reader decrypts an encrypted file with: the file's key as QPDF made it when it opened
// the file and proved its password, the key of each object made from it as QPDF makes it
// (QPDF::compute_data_key), and the ciphers of the platform's libcrypto, which decrypts a stream at
// once where QPDF's own provider takes a call for each 16 bytes. Which data are encrypted follows
// QPDF's reading: strings under the handler's /StrF, streams under its /StmF, the cross-reference
// stream and (where the handler says so) metadata in the clear; what it cannot be sure of is QPDF's.
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_library.h"
#include "shared/pdf/pdflib_syntax.h"

// MD5's one call (kept by libcrypto 3 beside the fetched digests, which set up a store first).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/opensslv.h>
#include <openssl/provider.h>
#include <openssl/sha.h>
#if !defined(OPENSSL_NO_RC4) && !defined(OPENSSL_NO_DEPRECATED_3_0)
#include <openssl/rc4.h>
#define VORANTE_RC4_CALLS 1
#endif

#include <algorithm>
#include <climits>
#include <cstring>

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
  // Bound apart, each where the library has it: the password's proof (without it QPDF proves it)
  // and RC4's own calls (a key set up in a sixth of what the fetched cipher takes, and no legacy
  // provider to load; without them the fetched cipher decrypts).
  decltype(&::EVP_EncryptInit_ex2) encrypt_init = nullptr;
  decltype(&::EVP_EncryptUpdate) encrypt_update = nullptr;
  decltype(&::SHA256) sha256 = nullptr;
  decltype(&::SHA384) sha384 = nullptr;
  decltype(&::SHA512) sha512 = nullptr;
  bool proves = false;
#ifdef VORANTE_RC4_CALLS
  decltype(&::RC4_set_key) rc4_set_key = nullptr;
  decltype(&::RC4) rc4 = nullptr;
#endif
  bool rc4_calls = false;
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
    if (!all) return nullptr;
    c.proves = bind_function(lib, c.encrypt_init, "EVP_EncryptInit_ex2") &&
               bind_function(lib, c.encrypt_update, "EVP_EncryptUpdate") && bind_function(lib, c.sha256, "SHA256") &&
               bind_function(lib, c.sha384, "SHA384") && bind_function(lib, c.sha512, "SHA512");
#ifdef VORANTE_RC4_CALLS
    c.rc4_calls = bind_function(lib, c.rc4_set_key, "RC4_set_key") && bind_function(lib, c.rc4, "RC4");
#endif
    return &c;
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

std::shared_ptr<const FileKey> file_key(QPDF& pdf, bool proved_here) {
  int r = 0, p = 0, v = 0;
  QPDF::encryption_method_e streams{}, strings{}, files{};
  if (!pdf.isEncrypted(r, p, v, streams, strings, files)) return nullptr;
  // A key QPDF was handed (a file whose pages and strings are in the clear) proves nothing here.
  if (!proved_here && !pdf.userPasswordMatched() && !pdf.ownerPasswordMatched()) return nullptr;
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
    if (used == Cipher::kRc4 && !c.f->rc4_calls && !c.rc4()) return nullptr;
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
#ifdef VORANTE_RC4_CALLS
    if (const Crypto* f = crypto(); f && f->rc4_calls && !k.key.empty() && k.key.size() <= 256 && size <= SIZE_MAX / 2) {
      RC4_KEY state;
      f->rc4_set_key(&state, static_cast<int>(k.key.size()), reinterpret_cast<const unsigned char*>(k.key.data()));
      out.resize(size);
      f->rc4(&state, size, in, reinterpret_cast<unsigned char*>(out.data()));
      return true;
    }
#endif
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

namespace {

// The encryption dictionary's text as the newest section gives it: written in place, or the object
// it names where that stands at the top level (an object stream's strings would need the key).
bool encryption_text(const char* data, size_t size, const XrefTable& t, std::string_view& out) {
  const std::string_view named = t.encrypt_text;
  const char* end = data + size;
  const char* b = named.data();
  const char* e = named.data() + named.size();
  QPDFObjGen og;
  if (raw_reference(named, og)) {
    if (og.getObj() <= 0 || static_cast<size_t>(og.getObj()) >= t.entries.size()) return false;
    const XrefEntry& x = t.entries[static_cast<size_t>(og.getObj())];
    if (x.type() != 1 || x.gen() != og.getGen()) return false;
    const long long at = static_cast<long long>(x.where()) + t.frame;
    if (at < 0 || at >= static_cast<long long>(size)) return false;
    Reader r(data + at, end);
    if (!r.header(og)) return false;
    b = r.pos();
    e = end;
  }
  b = skip_space(b, e);
  const char* after = b;
  if (e - b < 2 || b[0] != '<' || b[1] != '<' || !raw_value_end(after, e)) return false;
  out = std::string_view(b, static_cast<size_t>(after - b));
  return true;
}

// AES-CBC of whole blocks with no padding, in the proof's own cipher state (the decrypting one
// keeps its key from call to call).
bool aes_cbc(bool encrypt, const std::string& key, const unsigned char* iv, const std::string& in, std::string& out) {
  Ciphers& c = ciphers();
  const Crypto* f = c.f;
  static EVP_CIPHER_CTX* state = f ? f->cipher_ctx_new() : nullptr;
  EVP_CIPHER* aes = c.aes(key.size());
  if (!aes || !state || in.size() % 16 != 0 || in.size() > static_cast<size_t>(INT_MAX)) return false;
  out.resize(in.size());
  int n = 0;
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const auto* from = reinterpret_cast<const unsigned char*>(in.data());
  auto* to = reinterpret_cast<unsigned char*>(out.data());
  const bool ok = encrypt ? f->encrypt_init(state, aes, k, iv, nullptr) == 1 && f->set_padding(state, 0) == 1 &&
                                f->encrypt_update(state, to, &n, from, static_cast<int>(in.size())) == 1
                          : f->decrypt_init(state, aes, k, iv, nullptr) == 1 && f->set_padding(state, 0) == 1 &&
                                f->decrypt_update(state, to, &n, from, static_cast<int>(in.size())) == 1;
  return ok && static_cast<size_t>(n) == in.size();
}

// The hash of the password with a salt and (for the owner's) the user's 48 bytes: SHA-256 of them
// for /R 5; for /R 6 that hash worked on as ISO 32000-2's algorithm 2.B says: at least 64 rounds,
// and on until the last byte of the latest round's data is at most the rounds done less 32.
bool password_hash(const Crypto& f, int r, const std::string& password, std::string_view salt, std::string_view udata,
                   std::string& out) {
  unsigned char digest[SHA512_DIGEST_LENGTH];
  std::string in = password;
  in.append(salt).append(udata);
  f.sha256(reinterpret_cast<const unsigned char*>(in.data()), in.size(), digest);
  std::string k(reinterpret_cast<const char*>(digest), SHA256_DIGEST_LENGTH);
  if (r >= 6) {
    std::string once, k1, e;
    for (int rounds = 1;; ++rounds) {
      once = password;
      once.append(k).append(udata);
      k1.clear();
      k1.reserve(once.size() * 64);
      for (int i = 0; i < 64; ++i) k1 += once;
      if (!aes_cbc(true, k.substr(0, 16), reinterpret_cast<const unsigned char*>(k.data()) + 16, k1, e)) return false;
      unsigned sum = 0;
      for (int i = 0; i < 16; ++i) sum += static_cast<unsigned char>(e[static_cast<size_t>(i)]);
      const auto* data = reinterpret_cast<const unsigned char*>(e.data());
      switch (sum % 3) {
        case 0: f.sha256(data, e.size(), digest); k.assign(reinterpret_cast<const char*>(digest), SHA256_DIGEST_LENGTH); break;
        case 1: f.sha384(data, e.size(), digest); k.assign(reinterpret_cast<const char*>(digest), SHA384_DIGEST_LENGTH); break;
        default: f.sha512(data, e.size(), digest); k.assign(reinterpret_cast<const char*>(digest), SHA512_DIGEST_LENGTH); break;
      }
      if (rounds >= 64 && static_cast<unsigned char>(e.back()) <= static_cast<unsigned>(rounds - 32)) break;
    }
  }
  out = k.substr(0, 32);
  return true;
}

}  // namespace

std::optional<ProvedKey> prove_key(const char* data, size_t size, const XrefTable& table, const std::string& password) {
  const Crypto* f = crypto();
  std::string_view dict;
  if (!f || !f->proves || !data || table.encrypt_text.empty() || !encryption_text(data, size, table, dict))
    return std::nullopt;
  static const std::string_view keys[] = {"/Filter", "/V", "/R", "/O", "/U", "/OE", "/UE"};
  std::string v[7];
  if (!raw_text_values(dict, keys, v, 7)) return std::nullopt;
  ProvedKey k;
  // A whole number written plainly (anything else is QPDF's to read).
  auto small = [](const std::string& t, int& out) {
    if (t.empty() || t.size() > 3 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    out = std::stoi(t);
    return true;
  };
  if (v[0] != "/Standard" || !small(v[1], k.v) || !small(v[2], k.r) || k.v != 5 || (k.r != 5 && k.r != 6) || !raw_string(v[3], k.o) ||
      !raw_string(v[4], k.u) || !raw_string(v[5], k.oe) || !raw_string(v[6], k.ue) || k.o.size() < 48 ||
      k.u.size() < 48 || k.oe.size() < 32 || k.ue.size() < 32)
    return std::nullopt;
  // The password as QPDF takes it: its first 127 bytes.
  const std::string pw = password.substr(0, 127);
  // The handler and password proved last, by what they are (the password by its hash): a file
  // opened again (combined with itself, opened for its pages and then for the job) is not proved
  // again. Only AES-256 files come here.
  struct Proved {
    std::string what, key;
  };
  static std::vector<Proved> proved;
  unsigned char pw_hash[SHA256_DIGEST_LENGTH];
  f->sha256(reinterpret_cast<const unsigned char*>(pw.data()), pw.size(), pw_hash);
  std::string what = std::to_string(k.r) + k.o + k.u + k.oe + k.ue;
  what.append(reinterpret_cast<const char*>(pw_hash), sizeof pw_hash);
  for (const Proved& p : proved)
    if (p.what == what) {
      k.key = p.key;
      return k;
    }
  // The user's password first: the publishers' files open without one, and a password that is both
  // (one key sealed twice, as every writer seals it) gives the same key either way. The owner's
  // hash, over the user's 48 bytes as well, is the longer.
  const std::string_view o(k.o), u(k.u);
  std::string hash, intermediate;
  const std::string* sealed = nullptr;
  if (!password_hash(*f, k.r, pw, u.substr(32, 8), {}, hash)) return std::nullopt;
  if (hash == u.substr(0, 32)) {
    if (!password_hash(*f, k.r, pw, u.substr(40, 8), {}, intermediate)) return std::nullopt;
    sealed = &k.ue;
  } else {
    if (!password_hash(*f, k.r, pw, o.substr(32, 8), u.substr(0, 48), hash)) return std::nullopt;
    if (hash != o.substr(0, 32)) return std::nullopt;
    if (!password_hash(*f, k.r, pw, o.substr(40, 8), u.substr(0, 48), intermediate)) return std::nullopt;
    sealed = &k.oe;
  }
  const unsigned char zeros[16] = {};
  if (!aes_cbc(false, intermediate, zeros, sealed->substr(0, 32), k.key)) return std::nullopt;
  if (proved.size() >= 4) proved.erase(proved.begin());
  proved.push_back({std::move(what), k.key});
  return k;
}

bool same_handler(QPDF& pdf, const ProvedKey& k) {
  int r = 0, p = 0, v = 0;
  QPDF::encryption_method_e streams{}, strings{}, files{};
  if (!pdf.isEncrypted(r, p, v, streams, strings, files) || r != k.r || v != k.v) return false;
  QPDFObjectHandle e = pdf.getTrailer().getKey("/Encrypt");
  auto same = [&](const char* key, const std::string& want) {
    QPDFObjectHandle s = e.getKey(key);
    return s.isString() && s.getStringValue() == want;
  };
  return e.isDictionary() && e.getKey("/Filter").isNameAndEquals("/Standard") && same("/O", k.o) && same("/U", k.u) &&
         same("/OE", k.oe) && same("/UE", k.ue);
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
