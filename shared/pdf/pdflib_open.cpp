// Opening an input: which reader reads it (the byte reader, or QPDF alone), whether its trailer
// is lost and it must be rebuilt from its objects, whether it is encrypted and with which key
// (decided by what its streams prove, see pdflib_evidence.cpp; the rebuilding in
// pdflib_recover.cpp), and memory that ran out while it was read. What is decided here is kept in
// the ImportFile; the output document stays in pdflib.cpp.
#include "shared/pdf/pdflib_decrypt.h"
#include "shared/pdf/pdflib_evidence.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_mapguard.h"
#include "shared/pdf/pdflib_open.h"
#include "shared/pdf/pdflib_pagescan.h"
#include "shared/pdf/pdflib_recover.h"
#include "shared/pdf/pdflib_write.h"
#include "shared/pdf/pdflib_xref.h"

#include "shared/failure_reason.h"

#include <qpdf/Constants.h>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QUtil.hh>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using ImportFile = PdfLib::Impl::ImportFile;

QString pdfimpl::unreadable_page(int page) { return QStringLiteral("Page %1 cannot be read.").arg(page); }

namespace {

// A file's stamp: what changes when another program writes it, cuts it or puts another in its
// place. Empty (size -1) when it cannot be read.
ImportFile::Stamp stamp_of(const struct stat& st) {
  ImportFile::Stamp s;
  s.dev = static_cast<unsigned long long>(st.st_dev);
  s.ino = static_cast<unsigned long long>(st.st_ino);
  s.size = static_cast<long long>(st.st_size);
  s.mtime_s = st.st_mtim.tv_sec;
  s.mtime_ns = st.st_mtim.tv_nsec;
  s.ctime_s = st.st_ctim.tv_sec;
  s.ctime_ns = st.st_ctim.tv_nsec;
  return s;
}

ImportFile::Stamp stamp_of(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return stamp_of(st);
}

// Whether QPDF rebuilt the file's table from its objects: it says so only in its words (which it
// gives once).
bool reconstructed(QPDF& q) {
  for (const QPDFExc& w : q.getWarnings())
    if (w.getErrorCode() == qpdf_e_damaged_pdf && w.getMessageDetail().find("reconstruct") != std::string::npos)
      return true;
  return false;
}


}  // namespace

QPDF& PdfLib::Impl::ImportFile::qpdf() {
  if (pdf) return *pdf;
  auto fresh = [&] { return fresh_qpdf(); };
  auto read = [&](QPDF& q, const char* with) {
    if (generations_lie) q.processInputSource(pdfimpl::rebuilt_input(name, data, size), with);
    else if (auto headless = data ? pdfimpl::headless_input(name, data, size) : nullptr) q.processInputSource(headless, with);
    else if (auto reheaded = data ? pdfimpl::reheaded_input(name, data, size) : nullptr)
      q.processInputSource(reheaded, with);
    else if (auto ended = data ? pdfimpl::ended_input(name, data, size) : nullptr) q.processInputSource(ended, with);
    else if (data) q.processMemoryFile(name.c_str(), data, size, with);
    else q.processFile(name.c_str(), with);
    bound_packed(q);
  };
  const char* pw = password.empty() ? nullptr : password.c_str();
  std::shared_ptr<QPDF> made = fresh();
  // The bytes hold an encryption dictionary that the lost trailer named (see below).
  bool needs_key = false;
  bool decided = false;  // the lost trailer's reading was decided by what the file's streams prove
  pdfimpl::LostTrailer lost;
  // A key proved from the bytes (see prove_key): QPDF is given it rather than proving the password
  // again, where what it reads of the handler is what the key was made from; else it proves it.
  // Only AES-256's: RC4's and AES-128's proof is a few hashes, which QPDF makes as fast.
  if (proved && proved->r >= 5) {
    try {
      std::shared_ptr<QPDF> keyed = fresh();
      keyed->setPasswordIsHexKey(true);
      read(*keyed, QUtil::hex_encode(proved->key).c_str());
      if (pdfimpl::same_handler(*keyed, *proved)) {
        made = std::move(keyed);
        key_proved = true;
      }
    } catch (const std::exception& e) {
      if (out_of_memory(e)) throw;
    }
    proved.reset();
  }
  if (!key_proved) try {
    read(*made, pw);
  } catch (const QPDFExc& e) {
    // A handler QPDF has no key for (a certificate's, public-key security): encrypted, not damaged.
    if (e.getErrorCode() == qpdf_e_unsupported) throw pdfimpl::Refusal(pdfimpl::unsupported_encryption(data, size));
    std::shared_ptr<QPDF> again;
    try {
      if (e.getErrorCode() == qpdf_e_password) {
        // Pages and strings in the clear, only attachments encrypted (/StmF and /StrF /Identity):
        // viewers show such a file without its password, and so is it read. The key given is never
        // used for what is read (attachments are not carried): what the file holds proves that, or
        // it is refused as it stands. Only such files pay for the proof.
        again = fresh();
        again->setPasswordIsHexKey(true);
        read(*again, std::string(64, '0').c_str());
        if (!pdfimpl::clear_without_key(*again)) again.reset();
      } else if (QPDFObjGen root; data && pdfimpl::last_catalog(data, size, root, &lost)) {
        // No trailer QPDF can read (cut, or junk in its place): the objects are found by scanning,
        // the catalog is the last one the file holds, as viewers rebuild such a file, with the last
        // /ID written (RC4's and AES-128's key is made with it). Whether the file is encrypted is
        // what its streams allow (see decide_lost_trailer).
        again = decide_lost_trailer(root, lost, needs_key);
        decided = true;
        if (again) rebuilt = true;
      }
    } catch (const pdfimpl::Refusal&) {
      throw;
    } catch (const QPDFExc& k) {
      if (k.getErrorCode() == qpdf_e_password && e.getErrorCode() != qpdf_e_password) throw;
      again.reset();
    } catch (const std::exception& k) {
      if (out_of_memory(k)) throw;
      again.reset();
    }
    if (!again) throw;
    made = std::move(again);
  }
  if (reconstructed(*made)) rebuilt = true;
  if (made->isEncrypted()) {
    if (!decided && !key_checked) check_key_reading(*made);
  } else if (data) {
    if (!encrypt_named) {
      pdfimpl::XrefTable t;
      pdfimpl::read_xref(data, size, t);
      encrypt_named = std::move(t.encrypt_named);
    }
    // QPDF takes a file whose /Encrypt it cannot read (a damaged object) or whose newest update
    // leaves it out (an older section names it) as one in the clear: its ciphertext would be read
    // as plain. Refused, as viewers refuse it. A name of an object the file does not hold (where an
    // object begins, not in a string or a stream's data), or holds as a null, a number or a
    // boolean, is none, as QPDF and viewers read it; but it is a sign of encryption all the same,
    // and the file is read as plain only where its streams prove it so.
    std::vector<QPDFObjGen> named = *encrypt_named;
    // The trailer QPDF read (one it found, where the table is lost).
    if (QPDFObjectHandle own = made->getTrailer().getKey("/Encrypt"); own.isIndirect()) named.push_back(own.getObjGen());
    else if (!own.isNull()) named.push_back(QPDFObjGen());
    const bool held = std::any_of(named.begin(), named.end(), [&](QPDFObjGen og) {
      return !og.isIndirect() || pdfimpl::held_value(data, size, og) == pdfimpl::Held::kOther;
    });
    if (needs_key || held) throw pdfimpl::Refusal(pdfimpl::damaged_file());
    // No key can be made: the file is plain. Where it has a sign of encryption (a name of nothing)
    // or QPDF rebuilt it from its objects (a file cut short may have lost its encryption dictionary
    // and every sign of it), not where every stream that tells breaks read so. An intact file
    // without a sign asks nothing.
    if (!decided && (!named.empty() || rebuilt) &&
        pdfimpl::shown_broken(pdfimpl::streams_tell(made.get(), nullptr, pdfimpl::Cipher::kNone).plain))
      throw pdfimpl::Refusal(pdfimpl::damaged_file());
  }
  pdf = std::move(made);
  ++pdfimpl::read_counts().qpdf_readings;
  // A catalog or form that QPDF reads as null for a number in its object stream (see mend_packed).
  try {
    for (QPDFObjectHandle o : {pdf->getTrailer().getKey("/Root"), pdf->getTrailer().getKey("/Root").getKey("/AcroForm")})
      if (o.isIndirect() && o.isNull()) mend_packed(o.getObjGen());
  } catch (const std::exception& e) {
    if (out_of_memory(e)) throw;
  }
  return *pdf;
}

void PdfLib::Impl::ImportFile::read_end() {
  if (end_read) return;
  end_read = true;
  // Read by either reader: the byte reader's index may rebuild a cut file without QPDF.
  end_cut = data && pdfimpl::end_lost(data, size);
  if (end_cut) cut_short = pdfimpl::object_cut_short(data, size);
  if (cut_short.isIndirect() && freed(cut_short)) cut_short = QPDFObjGen();
}

bool PdfLib::Impl::ImportFile::freed(QPDFObjGen og) {
  if (!free_numbers) {
    pdfimpl::XrefTable t, encrypted;
    if (data) pdfimpl::read_xref(data, size, t, &encrypted);
    free_numbers = std::move(t.freed.empty() ? encrypted.freed : t.freed);
  }
  return std::binary_search(free_numbers->begin(), free_numbers->end(), og.getObj());
}

std::shared_ptr<QPDF> PdfLib::Impl::ImportFile::fresh_qpdf() {
  // Over the file's bytes in memory: they stay alive as long as QPDF reads them.
  auto made = data ? std::shared_ptr<QPDF>(new QPDF, [keep = bytes](QPDF* p) { delete p; }) : std::make_shared<QPDF>();
  made->setSuppressWarnings(true);
  return made;
}

const QString& pdfimpl::damaged_file() {
  static const QString why = QStringLiteral("The file is damaged and cannot be repaired.");
  return why;
}

namespace {

// What QPDF read of a file's security handler.
struct Handler {
  bool encrypted = false;
  int v = 0;
  QPDF::encryption_method_e streams{}, strings{};
  QPDFObjectHandle dict;  // the trailer's /Encrypt
};

Handler handler_of(QPDF& q) {
  Handler h;
  int r = 0, p = 0;
  QPDF::encryption_method_e files{};
  h.encrypted = q.isEncrypted(r, p, h.v, h.streams, h.strings, files);
  if (h.encrypted) h.dict = q.getTrailer().getKey("/Encrypt");
  return h;
}

// The handler's crypt filters for streams and strings are ones it defines, by a method QPDF knows
// (a /V 4 or 5 handler: before that, RC4 covers everything). A name the handler does not define, or
// an entry damaged out of reading, would have QPDF read the data as they stand.
bool crypt_filters_sound(const Handler& h) {
  if (!h.encrypted || h.v < 4) return true;
  if (h.streams == QPDF::e_unknown || h.strings == QPDF::e_unknown) return false;
  QPDFObjectHandle encrypt = h.dict;
  if (!encrypt.isDictionary()) return false;
  for (const char* key : {"/StmF", "/StrF"}) {
    QPDFObjectHandle name = encrypt.getKey(key);
    if (name.isNull() || name.isNameAndEquals("/Identity")) continue;
    if (!name.isName()) return false;
    QPDFObjectHandle cf = encrypt.getKey("/CF");
    QPDFObjectHandle filter = cf.isDictionary() ? cf.getKey(name.getName()) : QPDFObjectHandle::newNull();
    if (!filter.isDictionary()) return false;
    QPDFObjectHandle method = filter.getKey("/CFM");
    if (!method.isNull() && !method.isNameAndEquals("/None") && !method.isNameAndEquals("/V2") &&
        !method.isNameAndEquals("/AESV2") && !method.isNameAndEquals("/AESV3"))
      return false;
  }
  return true;
}

// The cipher QPDF decrypts the file's streams with (none: streams in the clear).
pdfimpl::Cipher stream_cipher(const Handler& h) {
  if (!h.encrypted) return pdfimpl::Cipher::kNone;
  if (h.v < 4) return pdfimpl::Cipher::kRc4;
  if (h.streams == QPDF::e_aes || h.streams == QPDF::e_aesv3) return pdfimpl::Cipher::kAes;
  return h.streams == QPDF::e_rc4 ? pdfimpl::Cipher::kRc4 : pdfimpl::Cipher::kNone;
}

}  // namespace

std::shared_ptr<QPDF> PdfLib::Impl::ImportFile::decide_lost_trailer(QPDFObjGen root, pdfimpl::LostTrailer& lost,
                                                                   bool& keyed_read) {
  const char* pw = password.empty() ? nullptr : password.c_str();
  // What a surviving section names is the key's dictionary where the file holds one there (a null,
  // a number or nothing there is none: what the scan read of a look-alike is not it).
  if (lost.named.isIndirect()) {
    if (pdfimpl::held_value(data, size, lost.named) != pdfimpl::Held::kOther) {
      lost.named = QPDFObjGen();
    } else if (lost.named != lost.encrypt) {
      lost.encrypt = lost.named;
      lost.certificate = false;
      lost.revision = 0;
      for (const auto& [og, revision] : lost.dictionaries)
        if (og == lost.named) lost.revision = revision;
    }
  }
  auto open_with = [&](const pdfimpl::LostTrailer& with, const std::vector<std::pair<size_t, size_t>>* blank) {
    std::shared_ptr<QPDF> q = fresh_qpdf();
    q->processInputSource(pdfimpl::with_trailer_for(name, data, size, root, &with, blank), pw);
    bound_packed(*q);
    return q;
  };
  // Without the key: the sections' /Encrypt entries read as white space, so that QPDF reads no key.
  pdfimpl::LostTrailer keyless = lost;
  keyless.encrypt = QPDFObjGen();
  std::shared_ptr<QPDF> plain;
  try {
    plain = open_with(keyless, &lost.entries);
  } catch (const QPDFExc&) {
  }
  // A key counts only where the file still holds what makes it: RC4's and AES-128's are made with
  // the first /ID string; without it there is no key to try. AES-256's needs none.
  std::shared_ptr<QPDF> keyed;
  std::optional<QPDFExc> password_missing;
  if (lost.encrypt.isIndirect() && (lost.revision >= 5 || !lost.id.empty())) {
    try {
      keyed = open_with(lost, nullptr);
    } catch (const QPDFExc& k) {
      if (k.getErrorCode() == qpdf_e_unsupported) throw pdfimpl::Refusal(pdfimpl::unsupported_encryption(data, size));
      if (k.getErrorCode() == qpdf_e_password) password_missing = k;
    }
  }
  // A dictionary QPDF does not read as a key, or whose filters it cannot apply, gives none.
  const Handler handler = keyed ? handler_of(*keyed) : Handler();
  if (keyed && (!handler.encrypted || !crypt_filters_sound(handler))) keyed.reset();
  // Streams are asked only of a file QPDF reads one way or the other (else its error stands).
  if (!plain && !keyed) {
    if (password_missing) throw *password_missing;
    return nullptr;
  }
  const pdfimpl::StreamsTell told =
      pdfimpl::streams_tell(plain.get(), keyed.get(), keyed ? stream_cipher(handler) : pdfimpl::Cipher::kNone);
  // No key can be made (no dictionary, the /ID it needs lost, one QPDF does not take, a sign only
  // in words or a name of nothing): the file is plain, sign or no sign, unless every stream that
  // tells breaks read so (a cut file's ciphertext, its dictionary lost with the cut).
  if (!keyed && !password_missing) {
    if (pdfimpl::shown_broken(told.plain)) throw pdfimpl::Refusal(pdfimpl::damaged_file());
    return plain;
  }
  // A key can be made: each reading is taken only where its streams prove it beyond chance and
  // nothing proves the other. Streams that are no AES ciphertext at all speak for the plain reading
  // against an AES key (a dictionary left over in a plain file).
  pdfimpl::StreamsTell::Reading as_plain = told.plain;
  as_plain.proves += told.unshaped;
  const bool keyed_proven = keyed && pdfimpl::proven(told.keyed);
  if (keyed_proven && as_plain.proves == 0) {
    keyed_read = true;
    return keyed;
  }
  if (plain && pdfimpl::proven(as_plain) && !keyed_proven && told.keyed.proves == 0) return plain;
  if (password_missing) throw *password_missing;
  throw pdfimpl::Refusal(pdfimpl::damaged_file());
}

void PdfLib::Impl::ImportFile::check_key_reading(QPDF& q) {
  const Handler handler = handler_of(q);
  if (!crypt_filters_sound(handler)) throw pdfimpl::Refusal(pdfimpl::damaged_file());
  // Read with the handler's key, or in the clear where it leaves its streams so (by its own word,
  // /StmF /Identity, or by the format's default where /StmF is left out): so unless its streams show
  // that reading broken. A key made from a dictionary whose entries were damaged reads every stream
  // as noise (every stream that tells breaks; AES's structure that chance gives one of them does not
  // hold against the rest), and ciphertext read in the clear breaks too.
  if (pdfimpl::shown_broken(pdfimpl::streams_tell(nullptr, &q, stream_cipher(handler), true).keyed))
    throw pdfimpl::Refusal(pdfimpl::damaged_file());
}

bool PdfLib::Impl::ImportFile::rebuilt_from_objects() {
  // QPDF rebuilds a table it cannot read when it reads the file (see qpdf()); a file it has not
  // read has a table the byte reader read.
  return rebuilt;
}

bool PdfLib::Impl::ImportFile::changed() const { return opened.size >= 0 && !(stamp_of(path) == opened); }

// ---- Import files -------------------------------------------------------------------

int PdfLib::OpenImportFile(const QString& path, int password_type, const QString& password) {
  // A file that fails leaves no current import file, so the job sees 0 pages.
  d->current.reset();
  // Memory that runs out while the file is read fails the opening with that reason, wherever it
  // was found short: QPDF reads an object it had no memory for as null, which would otherwise read
  // as damage (or as a page that is not there).
  const unsigned long long failures = memory_failures();
  auto short_of_memory = [&] { return memory_failures() != failures; };
  std::shared_ptr<Impl::ImportFile> opening;  // watched from the moment it is opened
  auto open = [&]() -> int {
    QFileInfo fi(path);
    if (!fi.exists()) {
      d->error = QStringLiteral("The file does not exist.");
      return -1;
    }
    // Opened without waiting (a pipe's open waits for a writer) and checked on what was opened: a
    // pipe, a device or a folder is no file to read, whatever stood at the path a moment before.
    auto file = std::make_unique<QFile>();
    bool has_header = true;
    {
      const int fd = ::open(QFile::encodeName(fi.absoluteFilePath()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      struct stat st {};
      if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        d->error = QStringLiteral("It is not a file.");
        return -1;
      }
      if (fd < 0) {
        d->error = fi.isFile() ? QStringLiteral("The file cannot be read.") : QStringLiteral("It is not a file.");
        return -1;
      }
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        d->error = QStringLiteral("The file cannot be read.");
        return -1;
      }
      if (st.st_size == 0) {
        d->error = QStringLiteral("The file is empty.");
        return -1;
      }
      // PDF readers look for the header within the first kilobyte.
      char head[1024];
      const ssize_t got = ::pread(fd, head, sizeof head, 0);
      has_header = got <= 0 || QByteArrayView(head, got).contains("%PDF-");
    }
    auto f = std::make_shared<Impl::ImportFile>();
    f->path = fi.absoluteFilePath();
    f->memory_at_open = failures;
    opening = f;
    // QPDF reads a file object by object, with a seek before each: a file of many small objects
    // spends much of its opening and copying in system calls. The file is mapped and parsed where
    // it lies instead: only the parts a job reads come into memory, and they are given back as the
    // job goes (see done_with), so that a job's memory does not grow with the size of its inputs.
    // A file that cannot be mapped is read whole up to 16 MB, else QPDF reads it from the file.
    std::shared_ptr<const void> keep;  // holds the bytes
    const char* data = nullptr;
    size_t size = 0;
    bool mapped = false;
    {
      const qint64 length = file->size();
      // The file as opened, to be compared with what stands there when the output is finished.
      struct stat st {};
      if (::fstat(file->handle(), &st) == 0) f->opened = stamp_of(st);
      const uchar* at = length > 0 ? file->map(0, length) : nullptr;
      if (at) {
        f->cut_flag = pdfimpl::watch_mapping(at, static_cast<size_t>(length));
        keep = std::shared_ptr<QFile>(file.release(), [at](QFile* file) {
          pdfimpl::unwatch_mapping(at);
          file->close();  // unmaps
          delete file;
        });
        data = reinterpret_cast<const char*>(at);
        size = static_cast<size_t>(length);
        mapped = true;
      }
    }
    if (!data && file && file->size() <= (qint64(16) << 20) && file->seek(0)) {
      // Exactly the file's size (a read of unknown length grows its buffer well past it).
      auto read = std::make_shared<QByteArray>(static_cast<qsizetype>(file->size()), Qt::Uninitialized);
      if (file->read(read->data(), read->size()) == read->size() && file->error() == QFileDevice::NoError) {
        keep = read;
        data = read->constData();
        size = static_cast<size_t>(read->size());
      }
    }
    // Without a header it is read as viewers read it when it holds objects. They are looked for near
    // its start only: a large file of another kind is not read through to say that it is none.
    if (!has_header && !(data && pdfimpl::finds_object(data, std::min<size_t>(size, size_t(1) << 20)))) {
      d->error = QStringLiteral("The file is not a PDF.");
      return -1;
    }
    if (f->opened.size < 0) f->opened = stamp_of(fi.absoluteFilePath());
    f->bytes = keep;
    f->data = data;
    f->size = size;
    f->name = QFile::encodeName(fi.absoluteFilePath()).toStdString();
    f->password = password.toStdString();
    // VORANTE_PDF_READER=qpdf reads every object through QPDF alone: the reading the byte reader
    // is held equal to (the suite runs jobs both ways and compares what they print).
    const bool bytes_reader = data && qEnvironmentVariable("VORANTE_PDF_READER") != QLatin1String("qpdf");
    // The cross-reference from the bytes where the reader is sure of it: QPDF then does not read
    // the file (or keep its table) until the job asks it for an object. Otherwise QPDF reads the
    // file now, as it always did (a password is asked for here).
    pdfimpl::XrefTable xref, encrypted_table;  // the latter: an encrypted file's, read from the bytes as well
    const bool own_table = bytes_reader && pdfimpl::read_xref(data, size, xref, &encrypted_table);
    if (bytes_reader) f->encrypt_named = xref.encrypt_named;
    // A table whose generations lie is not read as it stands in either reading (QPDF's finds no
    // object its references name).
    bool past_bound = xref.past_bound;
    if (bytes_reader) {
      f->generations_lie = xref.generations_lie;
    } else if (data) {
      pdfimpl::XrefTable t, encrypted;
      pdfimpl::read_xref(data, size, t, &encrypted);
      f->generations_lie = t.generations_lie;
      past_bound = t.past_bound;
    }
    // A cross-reference stream that decodes past what its entries hold is no table of the file's:
    // QPDF would decode it whole before reading an entry, and has no bound of its own, so such a file
    // is refused before QPDF reads it (no writer makes one; viewers that read the entries as they
    // decode them open it).
    if (past_bound) {
      d->error = pdfimpl::damaged_file();
      return -1;
    }
    // A file whose end was lost is read by QPDF now whatever table the bytes give, so that what its
    // streams allow is asked at its opening in both readings (see qpdf).
    if (!own_table && !encrypted_table.entries.empty())
      f->proved = pdfimpl::prove_key(data, size, encrypted_table, f->password);
    const bool end_lost = data && pdfimpl::end_lost(data, size);
    // An encrypted file whose table, key and ciphers the bytes give is read as a plain one is, QPDF
    // opening it only where a job asks it for an object: its reading with the key weighed over its
    // streams from the bytes, as QPDF's would be weighed (see check_key_reading), or by QPDF where
    // the bytes cannot be sure of a stream on the way.
    std::shared_ptr<pdfimpl::ObjectIndex> keyed_index;
    if (!own_table && !end_lost && f->proved && f->proved->file) {
      pdfimpl::XrefTable table = encrypted_table;  // QPDF's reading takes it where the bytes cannot
      keyed_index = pdfimpl::index_objects(table, keep, data, size, mapped, f->cut_flag, f->proved->file);
      const std::optional<pdfimpl::StreamsTell> told =
          keyed_index ? pdfimpl::streams_tell(*keyed_index, pdfimpl::index_stream_cipher(*keyed_index))
                      : std::nullopt;
      if (told && pdfimpl::shown_broken(told->keyed)) throw pdfimpl::Refusal(pdfimpl::damaged_file());
      if (told) {
        f->key_checked = true;
        pdfimpl::give_back(*keyed_index);  // what the weighing read
      } else {
        keyed_index.reset();
      }
    }
    if ((!own_table && !keyed_index) || end_lost) f->qpdf();
    f->own_xref = own_table;
    // The page list, from the file's bytes where it can be read there (the page objects are then
    // parsed only when a job uses them), else through QPDF.
    pdfimpl::ScannedTree scanned;
    bool plain = false;
    try {
      if (bytes_reader) {
        QPDFObjGen root = xref.root;
        if (own_table) {
          f->index = pdfimpl::index_objects(xref, keep, data, size, mapped, f->cut_flag);
        } else if (keyed_index) {
          f->index = std::move(keyed_index);
          root = encrypted_table.root;
        } else {
          // An encrypted file with the key QPDF proved, as a plain one; one rebuilt from its objects
          // (its table or trailer lost) through QPDF alone.
          const bool keyed = f->qpdf().isEncrypted() && !f->rebuilt_from_objects();
          f->index = pdfimpl::index_objects(f->qpdf(), keep, data, size, mapped, f->cut_flag, keyed,
                                            encrypted_table.entries.empty() ? nullptr : &encrypted_table,
                                            f->key_proved);
          root = f->qpdf().getTrailer().getKey("/Root").getObjGen();
        }
        plain = f->index && pdfimpl::scan_page_tree(root, *f->index, scanned);
        if (plain) pdfimpl::give_back(*f->index);  // what the scan read
      }
    } catch (const std::exception& e) {
      if (out_of_memory(e)) throw;
      plain = false;
    }
    if (!plain) f->index.reset();  // the bytes are read through QPDF alone
    if (plain) {
      f->pages = std::move(scanned.pages);
      f->parents = std::move(scanned.parents);
      f->info = std::move(scanned.info);
      f->known = std::move(scanned.known);
      f->tree = std::move(scanned.tree);
      f->texts = pdfimpl::DrawnTexts(scanned.texts);
      f->root = scanned.root;
      for (const auto& [node, parent] : scanned.node_parents) f->node_parent.emplace(node, parent);
      f->grouped_pages = f->info.any_grouped() || std::find(f->known.begin(), f->known.end(), 0) != f->known.end();
      // A page the scan could not take as it stands is read by QPDF when it is used; one QPDF reads
      // as no page at all (a number it cannot convert) stops the file, as it does when QPDF reads
      // the whole page list.
      for (size_t i = 0; i < f->pages.size(); ++i)
        if (!f->known[i] && !f->page(i).isDictionary()) {
          d->error = pdfimpl::unreadable_page(static_cast<int>(i) + 1);
          return -1;
        }
    } else {
      // Read as viewers read it: a branch that leads back into itself cut where it does, a node
      // listed twice read twice.
      switch (pdfimpl::read_page_tree(f->qpdf(), static_cast<size_t>(fi.size()))) {
        case pdfimpl::PageTreeRead::kRead: break;
        case pdfimpl::PageTreeRead::kTooDeep:
          d->error = QStringLiteral("The file is damaged and cannot be repaired. (Its page tree nests too deeply.)");
          return -1;
        case pdfimpl::PageTreeRead::kTooLarge:
          d->error = pdfimpl::damaged_file();
          return -1;
      }
      // What pages inherit, made their own along the /Kids that reach them, as the page scan reads it.
      f->qpdf().pushInheritedAttributesToPage();
      // QPDF has already repaired what it can. A page object that still cannot be read comes back as
      // null: the file is refused, since leaving the page out would shift every later page.
      int number = 0;
      for (QPDFObjectHandle pg : f->qpdf().getAllPages()) {
        ++number;
        if (!pg.isDictionary()) {
          d->error = pdfimpl::unreadable_page(number);
          return -1;
        }
        f->pages.push_back(pg.getObjGen());
        f->tree.push_back(pg.getObjGen());
      }
      std::sort(f->tree.begin(), f->tree.end());
      f->info.resize(f->pages.size());
      f->known.assign(f->pages.size(), 0);
    }
    // A file rebuilt from its objects (its table or trailer lost) whose catalog's /Pages leads to
    // nothing lost its page tree with what was cut: damaged, not empty. Objects kept in object
    // streams are not found again once the cross-reference stream is cut.
    if (f->pages.empty() && f->pdf && f->rebuilt_from_objects()) {
      QPDFObjectHandle tree = f->pdf->getTrailer().getKey("/Root").getKey("/Pages");
      if (!tree.isDictionary()) {
        d->error = pdfimpl::damaged_file();
        return -1;
      }
    }
    if (f->pages.empty()) {
      d->error = QStringLiteral("The file has no pages.");
      // Still a PDF: keep it open with no pages, as a damaged one would give.
    }
    if ((own_table || !f->pdf) && plain) {
      // The table read from the bytes: a plain file's, or an encrypted one's QPDF did not read.
      const pdfimpl::XrefTable& t = own_table ? xref : encrypted_table;
      if (t.has_id) f->identity = t.id[0] + t.id[1];
      f->info_dict = t.info;
      f->info_sure = t.info_sure;
    } else {
      QPDFObjectHandle id = f->qpdf().getTrailer().getKey("/ID");
      if (id.isArray() && id.getArrayNItems() == 2 && id.getArrayItem(0).isString() && id.getArrayItem(1).isString())
        f->identity = id.getArrayItem(0).getStringValue() + id.getArrayItem(1).getStringValue();
    }
    // Not the path: a job replayed on a copy of its input elsewhere writes the same file. Files
    // without an ID are told apart by their size, start and end (where the cross-reference is).
    {
      QCryptographicHash ends(QCryptographicHash::Md5);
      if (data) {
        // Already in memory: the same bytes as read from the file below.
        const QByteArrayView all(data, static_cast<qsizetype>(size));
        ends.addData(all.first(std::min<qsizetype>(all.size(), 4096)));
        if (all.size() > 4096) ends.addData(all.sliced(std::max<qsizetype>(4096, all.size() - 4096)));
      } else {
        QFile in(fi.absoluteFilePath());
        if (in.open(QIODevice::ReadOnly)) {
          ends.addData(in.read(4096));
          if (in.size() > 4096 && in.seek(std::max<qint64>(4096, in.size() - 4096))) ends.addData(in.read(4096));
        }
      }
      f->identity += " " + std::to_string(fi.size()) + " " + ends.result().toHex().toStdString();
    }
    if (f->cut() || f->changed()) {
      d->error = pdfimpl::changed_under_job(f->path);
      return -1;
    }
    if (short_of_memory()) return -1;  // told below
    int h = d->next_import++;
    d->imports[h] = f;
    d->current = f;
    d->note_tracking();
    return h;
  };
  // Whatever fails while the file is read, at any step (the page list included), reaches the user
  // as one of the plain reasons: never the library's own words, which name the file's full path.
  // A file another program changes while it is opened reads as damaged: told as what it is.
  auto changed = [&] { return opening && (opening->cut() || opening->changed()); };
  try {
    const int h = open();
    if (h >= 0) return h;
  } catch (const QPDFExc& e) {
    d->error = plain_reason(e);
  } catch (const pdfimpl::Refusal& e) {
    d->error = QString::fromStdString(e.what());
  } catch (const std::exception& e) {
    if (out_of_memory(e)) note_memory_failure();
    d->error = out_of_memory(e) ? out_of_memory_reason() : pdfimpl::damaged_file();
  } catch (...) {
    d->error = pdfimpl::damaged_file();
  }
  if (short_of_memory()) d->error = out_of_memory_reason();
  if (changed()) d->error = pdfimpl::changed_under_job(path);
  d->current.reset();
  return -1;
}

bool PdfLib::ReOpenImportFile(int handle) {
  auto it = d->imports.find(handle);
  if (it == d->imports.end()) {
    d->error = QStringLiteral("no import file %1").arg(handle);
    return false;
  }
  d->current = it->second;
  return true;
}

bool PdfLib::CloseImportFile() {
  if (!d->current) return false;
  for (auto it = d->imports.begin(); it != d->imports.end(); ++it) {
    if (it->second == d->current) {
      d->imports.erase(it);
      break;
    }
  }
  d->current.reset();
  d->note_tracking();
  return true;
}

bool PdfLib::CloseImportFileEx(int handle) {
  auto it = d->imports.find(handle);
  if (it == d->imports.end()) return false;
  if (d->current == it->second) d->current.reset();
  d->imports.erase(it);
  d->note_tracking();
  return true;
}

int PdfLib::GetInPageCount() const { return d->current ? static_cast<int>(d->current->pages.size()) : 0; }
void PdfLib::SetImportFlags(uint32_t) {}
void PdfLib::SetImportFlags2(uint32_t) {}
void PdfLib::SetUseGlobalImpFiles(bool) {}
