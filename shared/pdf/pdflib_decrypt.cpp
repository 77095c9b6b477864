// What the byte reader decrypts an encrypted file with: the file's key as QPDF made it when it opened
// the file and proved its password (or as prove_key proved it from the bytes), the key of each
// object made from it as QPDF makes it (QPDF::compute_data_key), and the ciphers and hashes of
// gnutls, the library QPDF itself works with and loads: a stream is decrypted at once where QPDF's
// own provider takes a call for each 16 bytes. Which data are encrypted follows QPDF's reading:
// strings under the handler's /StrF, streams under its /StmF, the cross-reference stream and (where
// the handler says so) metadata in the clear; what it cannot be sure of is QPDF's.
#include "shared/pdf/pdflib_chars.h"
#include "shared/pdf/pdflib_decrypt.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_library.h"
#include "shared/pdf/pdflib_raw.h"
#include "shared/pdf/pdflib_syntax.h"
#include "shared/pdf/pdflib_xref.h"

#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
// RC4's own calls in libcrypto (kept there beside its fetched ciphers).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/opensslv.h>
#if !defined(OPENSSL_NO_RC4) && !defined(OPENSSL_NO_DEPRECATED_3_0)
#include <openssl/rc4.h>
#define VORANTE_RC4_CALLS 1
#endif

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>

namespace pdfimpl {

struct FileKey {
  std::string key;  // the file's key
  int v = 0, r = 0;
  Cipher streams = Cipher::kNone, strings = Cipher::kNone;
  bool encrypt_metadata = true;
  QPDFObjGen dictionary;  // the /Encrypt dictionary's object, whose strings are stored as they are
};

namespace {

// One cipher's state over the key and algorithm it was last set up with: AES-256's one file key
// (and an object's key, its padding told, then its data) is scheduled once for many calls, only
// the vector set again. An algorithm gnutls refuses (a policy that takes RC4 away) leaves the data
// to QPDF.
class CipherState {
public:
  ~CipherState() { reset(); }
  bool set(gnutls_cipher_algorithm_t algorithm, const std::string& key, const unsigned char* iv, size_t iv_size) {
    if (handle_ && algorithm == algorithm_ && key == key_) {
      if (iv) gnutls_cipher_set_iv(handle_, const_cast<unsigned char*>(iv), iv_size);
      return true;
    }
    reset();
    gnutls_datum_t k{reinterpret_cast<unsigned char*>(const_cast<char*>(key.data())), static_cast<unsigned>(key.size())};
    gnutls_datum_t v{const_cast<unsigned char*>(iv), static_cast<unsigned>(iv_size)};
    if (gnutls_cipher_init(&handle_, algorithm, &k, iv ? &v : nullptr) < 0) {
      handle_ = nullptr;
      return false;
    }
    algorithm_ = algorithm;
    key_ = key;
    return true;
  }
  bool decrypt(const unsigned char* in, size_t size, unsigned char* out) {
    return handle_ && gnutls_cipher_decrypt2(handle_, in, size, out, size) >= 0;
  }
  bool encrypt(const unsigned char* in, size_t size, unsigned char* out) {
    return handle_ && gnutls_cipher_encrypt2(handle_, in, size, out, size) >= 0;
  }
  void reset() {
    if (handle_) gnutls_cipher_deinit(handle_);
    handle_ = nullptr;
    key_.clear();
  }

private:
  gnutls_cipher_hd_t handle_ = nullptr;
  gnutls_cipher_algorithm_t algorithm_ = GNUTLS_CIPHER_UNKNOWN;
  std::string key_;
};

// The layer's states (it is used from one thread): the data's, and the password proof's.
CipherState& data_state() {
  static CipherState s;
  return s;
}

#ifdef VORANTE_RC4_CALLS
// RC4's data by libcrypto's own RC4 where it opens: gnutls's (nettle's) takes some 1.6 times as long
// over a stream, which a file of tens of megabytes of RC4 data pays. Opened the first time an RC4
// file is read, for no other file; its soname is the major version the headers are of.
#define VORANTE_STRINGIFY2(x) #x
#define VORANTE_STRINGIFY(x) VORANTE_STRINGIFY2(x)
struct Rc4Calls {
  decltype(&::RC4_set_key) set_key = nullptr;
  decltype(&::RC4) crypt = nullptr;
};
const Rc4Calls* rc4_calls() {
  static const Rc4Calls* loaded = []() -> const Rc4Calls* {
    void* lib = open_library({"libcrypto.so." VORANTE_STRINGIFY(OPENSSL_VERSION_MAJOR)}, true);
    static Rc4Calls c;
    return lib && bind_function(lib, c.set_key, "RC4_set_key") && bind_function(lib, c.crypt, "RC4") ? &c : nullptr;
  }();
  return loaded;
}
#endif

gnutls_cipher_algorithm_t aes_of(size_t key_size) {
  return key_size == 16 ? GNUTLS_CIPHER_AES_128_CBC : key_size == 32 ? GNUTLS_CIPHER_AES_256_CBC : GNUTLS_CIPHER_UNKNOWN;
}

// Whether gnutls gives the cipher (asked once each).
bool has_cipher(gnutls_cipher_algorithm_t algorithm) {
  static std::map<int, bool> known;
  auto [it, fresh] = known.emplace(int(algorithm), false);
  if (fresh) {
    const std::string key(algorithm == GNUTLS_CIPHER_AES_256_CBC ? 32 : 16, '\x5a');
    const unsigned char iv[16] = {};
    CipherState probe;
    it->second = probe.set(algorithm, key, algorithm == GNUTLS_CIPHER_ARCFOUR_128 ? nullptr : iv, 16);
  }
  return it->second;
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
  // 16 bytes: one for each object a job reads.
  if (k.v >= 5) {
    d.key = k.key;
    return d;
  }
  std::string in = k.key;
  const unsigned obj = static_cast<unsigned>(og.getObj()), gen = static_cast<unsigned>(og.getGen());
  for (unsigned b : {obj, obj >> 8, obj >> 16, gen, gen >> 8}) in.push_back(static_cast<char>(b & 0xff));
  if (c == Cipher::kAes) in += "sAlT";
  unsigned char digest[16];
  if (gnutls_hash_fast(GNUTLS_DIG_MD5, in.data(), in.size(), digest) < 0) {
    d.key = QPDF::compute_data_key(k.key, og.getObj(), og.getGen(), c == Cipher::kAes, k.v, k.r);
    return d;
  }
  d.key.assign(reinterpret_cast<const char*>(digest), std::min<size_t>(in.size(), 16));
  return d;
}

// `size` bytes of AES-CBC at in decrypted (or encrypted) with the vector iv into out, no padding taken
// off or added, in `state`, by the key's own length.
bool aes_cbc(CipherState& state, bool encrypt, const std::string& key, const unsigned char* iv, const unsigned char* in,
             size_t size, unsigned char* out) {
  const gnutls_cipher_algorithm_t aes = aes_of(key.size());
  if (aes == GNUTLS_CIPHER_UNKNOWN || size % 16 != 0) return false;
  if (!state.set(aes, key, iv, 16) || !(encrypt ? state.encrypt(in, size, out) : state.decrypt(in, size, out))) {
    state.reset();
    return false;
  }
  return true;
}
// The same of an object's ciphertext, decrypted in the data's state.
bool aes_blocks(const DataKey& k, const unsigned char* iv, const unsigned char* in, size_t size, unsigned char* out) {
  return aes_cbc(data_state(), false, k.key, iv, in, size, out);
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
  for (Cipher used : {k->streams, k->strings}) {
    if (used == Cipher::kRc4 && !has_cipher(GNUTLS_CIPHER_ARCFOUR_128)) return nullptr;
    if (used == Cipher::kAes && !has_cipher(aes_of(key_for(*k, QPDFObjGen(1, 0), Cipher::kAes).key.size())))
      return nullptr;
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
    // RC4's keys here are 5 to 16 bytes, each object's its own.
#ifdef VORANTE_RC4_CALLS
    if (const Rc4Calls* f = rc4_calls(); f && !k.key.empty() && k.key.size() <= 256) {
      RC4_KEY rc4;
      f->set_key(&rc4, static_cast<int>(k.key.size()), reinterpret_cast<const unsigned char*>(k.key.data()));
      out.resize(size);
      f->crypt(&rc4, size, in, reinterpret_cast<unsigned char*>(out.data()));
      return true;
    }
#endif
    CipherState& state = data_state();
    out.resize(size);
    if (!state.set(GNUTLS_CIPHER_ARCFOUR_128, k.key, nullptr, 0) ||
        !state.decrypt(in, size, reinterpret_cast<unsigned char*>(out.data()))) {
      state.reset();
      out.clear();
      return false;
    }
    // RC4's state runs on with the data: the next object starts from its key again.
    state.reset();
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

// The same of the proof's strings, in its own cipher state.
bool aes_cbc(bool encrypt, const std::string& key, const unsigned char* iv, const std::string& in, std::string& out) {
  static CipherState state;
  out.resize(in.size());
  return aes_cbc(state, encrypt, key, iv, reinterpret_cast<const unsigned char*>(in.data()), in.size(),
                 reinterpret_cast<unsigned char*>(out.data()));
}

// One of SHA-256, -384 and -512 of `size` bytes at data into out; false where gnutls refuses.
bool sha2(gnutls_digest_algorithm_t algorithm, const void* data, size_t size, std::string& out) {
  unsigned char digest[64];
  const unsigned length = gnutls_hash_get_len(algorithm);
  if (length == 0 || length > sizeof digest || gnutls_hash_fast(algorithm, data, size, digest) < 0) return false;
  out.assign(reinterpret_cast<const char*>(digest), length);
  return true;
}

// The hash of the password with a salt and (for the owner's) the user's 48 bytes: SHA-256 of them
// for /R 5; for /R 6 that hash worked on as ISO 32000-2's algorithm 2.B says: at least 64 rounds,
// and on until the last byte of the latest round's data is at most the rounds done less 32.
bool password_hash(int r, const std::string& password, std::string_view salt, std::string_view udata, std::string& out) {
  std::string in = password;
  in.append(salt).append(udata);
  std::string k;
  if (!sha2(GNUTLS_DIG_SHA256, in.data(), in.size(), k)) return false;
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
      static const gnutls_digest_algorithm_t next[] = {GNUTLS_DIG_SHA256, GNUTLS_DIG_SHA384, GNUTLS_DIG_SHA512};
      if (!sha2(next[sum % 3], e.data(), e.size(), k)) return false;
      if (rounds >= 64 && static_cast<unsigned char>(e.back()) <= static_cast<unsigned>(rounds - 32)) break;
    }
  }
  out = k.substr(0, 32);
  return true;
}

}  // namespace

std::optional<ProvedKey> prove_key(const char* data, size_t size, const XrefTable& table, const std::string& password) {
  std::string_view dict;
  if (!data || table.encrypt_text.empty() || !encryption_text(data, size, table, dict)) return std::nullopt;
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
  std::string pw_hash;
  if (!sha2(GNUTLS_DIG_SHA256, pw.data(), pw.size(), pw_hash)) return std::nullopt;
  std::string what = std::to_string(k.r) + k.o + k.u + k.oe + k.ue + pw_hash;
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
  if (!password_hash(k.r, pw, u.substr(32, 8), {}, hash)) return std::nullopt;
  if (hash == u.substr(0, 32)) {
    if (!password_hash(k.r, pw, u.substr(40, 8), {}, intermediate)) return std::nullopt;
    sealed = &k.ue;
  } else {
    if (!password_hash(k.r, pw, o.substr(32, 8), u.substr(0, 48), hash)) return std::nullopt;
    if (hash != o.substr(0, 32)) return std::nullopt;
    if (!password_hash(k.r, pw, o.substr(40, 8), u.substr(0, 48), intermediate)) return std::nullopt;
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
