// Damaged PDFs made from the fixture builder's own files, for tests that every module stays sound
// on them: byte flips, truncations, zeroed runs and shifted offsets of a few plain files, and files
// whose structure is wrong in the ways found in the wild (page trees that loop, huge lengths and
// counts, deep nesting, odd boxes and turns). The same seed always gives the same files.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

struct PdfMutant {
  QString what;      // the kind of damage and where, for failure messages
  QByteArray bytes;
};

// `count` mutants of the plain files (each kind in turn), then every structural one.
std::vector<PdfMutant> pdf_mutants(uint32_t seed, int count);
// The same of the plain files encrypted as `qpdf --encrypt` locks them (an owner password only:
// RC4 40 and 128 bits, AES-128 and AES-256, object streams kept or not), then every structural one
// encrypted: damage to encrypted files, which the byte reader decrypts.
std::vector<PdfMutant> encrypted_mutants(uint32_t seed, int count);
