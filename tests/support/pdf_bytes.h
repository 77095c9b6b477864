// PDFs written byte by byte, as producers that do not go through a PDF library write them.
#pragma once

#include <QByteArray>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// A PDF written section by section with true offsets: the original file, then incremental
// updates, each ending in a cross-reference table or stream. Objects are written in the order
// given; packed ones go into one object stream of the section.
class PdfBytes {
 public:
  // header: what the file starts with ("" for a file without one, its first object at byte 0).
  explicit PdfBytes(std::string header = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n") : s_(std::move(header)) {}
  void obj(int num, const std::string& body, int gen = 0) {
    entries_.push_back({num, 1, s_.size(), gen});
    s_ += std::to_string(num) + " " + std::to_string(gen) + " obj\n" + body + "\nendobj\n";
    top_ = std::max(top_, num);
  }
  void packed(int num, const std::string& body) {
    packed_.emplace_back(num, body);
    top_ = std::max(top_, num);
  }
  // Object num as the index-th of an object stream written with obj() (the section then needs a
  // cross-reference stream).
  void listed_in(int num, int stream, int index) {
    entries_.push_back({num, 2, size_t(stream), index});
    top_ = std::max(top_, num);
  }
  // The catalog's number (1 unless set).
  void root(int num) { root_ = num; }
  // Ends the section (packed objects need a cross-reference stream).
  void end_section(bool xref_stream) {
    if (!packed_.empty()) {
      const int stm = ++top_;
      std::string head, data;
      for (size_t i = 0; i < packed_.size(); ++i) {
        head += std::to_string(packed_[i].first) + " " + std::to_string(data.size()) + " ";
        data += packed_[i].second + "\n";
        entries_.push_back({packed_[i].first, 2, size_t(stm), int(i)});
      }
      obj(stm, "<< /Type /ObjStm /N " + std::to_string(packed_.size()) + " /First " + std::to_string(head.size()) +
                   " /Length " + std::to_string(head.size() + data.size()) + " >>\nstream\n" + head + data +
                   "\nendstream");
      packed_.clear();
    }
    const int xref_num = xref_stream ? ++top_ : 0;
    const size_t at = s_.size();
    if (xref_stream) entries_.push_back({xref_num, 1, at, 0});
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.num < b.num; });
    if (first_) entries_.insert(entries_.begin(), {0, 0, 0, 65535});
    // Runs of consecutive numbers.
    std::vector<std::pair<int, int>> runs;
    for (const Entry& e : entries_) {
      if (!runs.empty() && runs.back().first + runs.back().second == e.num)
        ++runs.back().second;
      else
        runs.emplace_back(e.num, 1);
    }
    std::string trailer = "/Size " + std::to_string(top_ + 1) + " /Root " + std::to_string(root_) + " 0 R";
    if (!first_) trailer += " /Prev " + std::to_string(prev_);
    if (xref_stream) {
      std::string data, index;
      for (const Entry& e : entries_) {
        const size_t f2 = size_t(e.gen);
        data += char(e.type);
        for (int k = 3; k >= 0; --k) data += char((e.offset >> (8 * k)) & 0xff);
        data += char((f2 >> 8) & 0xff);
        data += char(f2 & 0xff);
      }
      for (const auto& [start, count] : runs) index += std::to_string(start) + " " + std::to_string(count) + " ";
      s_ += std::to_string(xref_num) + " 0 obj\n<< /Type /XRef " + trailer + " /W [1 4 2] /Index [" + index +
            "] /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
    } else {
      s_ += "xref\n";
      size_t i = 0;
      for (const auto& [start, count] : runs) {
        s_ += std::to_string(start) + " " + std::to_string(count) + "\n";
        for (int k = 0; k < count; ++k, ++i) {
          const Entry& e = entries_[i];
          char line[32];
          std::snprintf(line, sizeof line, "%010zu %05d %c \n", e.offset, e.gen, e.type ? 'n' : 'f');
          s_ += line;
        }
      }
      s_ += "trailer\n<< " + trailer + " >>\n";
    }
    s_ += "startxref\n" + std::to_string(at) + "\n%%EOF\n";
    prev_ = at;
    first_ = false;
    entries_.clear();
  }
  QByteArray bytes() const { return QByteArray::fromStdString(s_); }

 private:
  struct Entry {
    int num;
    int type;       // 0 free, 1 in the body, 2 in an object stream
    size_t offset;  // type 1: the offset; type 2: the object stream's number
    int gen;        // type 2: the index in the object stream
  };
  std::string s_;
  std::vector<Entry> entries_;
  std::vector<std::pair<int, std::string>> packed_;
  size_t prev_ = 0;
  bool first_ = true;
  int top_ = 0;
  int root_ = 1;
};
