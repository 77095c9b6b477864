#include "support/link_chains.h"

#include "support/pdf_bytes.h"

#include <qpdf/QPDF.hh>

#include <QFile>

#include <algorithm>
#include <set>

namespace {

std::string stream(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string ref(int n) { return std::to_string(n) + " 0 R"; }

}  // namespace

QByteArray link_chain_pdf(LinkChain shape, int count, bool packed) {
  // Pages 3, 5, 7 (contents 4, 6, 8); font 9; page One's /Annots 10 (links 11, 12); page Two's link
  // 13, page Three's 14; the chain's objects from 20 on.
  constexpr int kFirst = 20;
  const std::string page[3] = {ref(3), ref(5), ref(7)};
  std::vector<std::string> actions;  // the chain's objects, numbered from kFirst
  int middle = kFirst;  // what page Two's link leads to
  int three = kFirst;   // what the action of page Three's link chains to
  auto go_to = [&](int p, const std::string& next) {
    return "<< /Type /Action /S /GoTo /D [" + page[p] + " /Fit]" + (next.empty() ? "" : " /Next " + next) + " >>";
  };
  switch (shape) {
    case LinkChain::kSelfLoop:
      actions = {go_to(1, ref(kFirst)), "<< /S /URI /URI (https://example.org/) /Next " + ref(kFirst) + " >>"};
      middle = kFirst + 1;
      break;
    case LinkChain::kBackAndForth:
      actions = {"<< /S /URI /URI (https://example.org/) /Next " + ref(kFirst + 1) + " >>", go_to(2, ref(kFirst))};
      middle = kFirst + 1;
      break;
    case LinkChain::kUriLoop:
      actions = {"<< /S /URI /URI (https://example.org/a) /Next " + ref(kFirst + 1) + " >>",
                 "<< /S /URI /URI (https://example.org/b) /Next " + ref(kFirst) + " >>"};
      middle = kFirst + 1;
      break;
    case LinkChain::kLong:
      for (int i = 0; i < count; ++i) actions.push_back(go_to(i % 3, i + 1 < count ? ref(kFirst + i + 1) : ""));
      middle = kFirst + count / 2;
      break;
    case LinkChain::kRepeatedNext: {
      std::string again = "[";
      for (int i = 0; i < count; ++i) again += ref(kFirst + 1) + " ";
      again += "]";
      actions = {go_to(2, again), go_to(1, ref(kFirst + 2)), again};
      middle = kFirst + 1;
      three = kFirst + 2;
      break;
    }
  }
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 /MediaBox [0 0 300 400] >>");
  const char* words[] = {"One", "Two", "Three"};
  for (int i = 0; i < 3; ++i) {
    const std::string annots = i == 0 ? " /Annots 10 0 R" : i == 1 ? " /Annots [13 0 R]" : " /Annots [14 0 R]";
    b.obj(3 + 2 * i, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 9 0 R >> >> /Contents " +
                         std::to_string(4 + 2 * i) + " 0 R" + annots + " >>");
    b.obj(4 + 2 * i, stream("BT /F1 20 Tf 40 350 Td (" + std::string(words[i]) + ") Tj ET\n"));
  }
  b.obj(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  b.obj(10, "[11 0 R 12 0 R]");
  auto link = [&](int left, int action) {
    return "<< /Type /Annot /Subtype /Link /Rect [" + std::to_string(left) + " 0 " + std::to_string(left + 50) +
           " 20] /Border [0 0 0] /A " + ref(action) + " >>";
  };
  b.obj(11, link(0, kFirst));
  b.obj(12, link(100, kFirst));
  b.obj(13, link(0, middle));
  b.obj(14, "<< /Type /Annot /Subtype /Link /Rect [0 0 50 20] /A << /S /URI /URI (https://example.org/three) /Next " +
                ref(three) + " >> >>");
  if (!packed) {
    for (size_t i = 0; i < actions.size(); ++i) b.obj(kFirst + int(i), actions[i]);
    b.end_section(false);
    return b.bytes();
  }
  // A section (with its own cross-reference stream) for each object stream, the last actions first,
  // so that every stream is numbered after all the actions.
  for (size_t end = actions.size(); end > 0;) {
    const size_t begin = end > 100 ? end - 100 : 0;
    for (size_t i = begin; i < end; ++i) b.packed(kFirst + int(i), actions[i]);
    b.end_section(true);
    end = begin;
  }
  return b.bytes();
}

std::vector<std::string> chain_run(QPDFObjectHandle action, const std::vector<QPDFObjectHandle>& pages, size_t most) {
  std::vector<std::string> run;
  std::set<QPDFObjGen> seen;
  std::vector<QPDFObjectHandle> todo{action};
  while (!todo.empty() && run.size() < most) {
    QPDFObjectHandle a = todo.back();
    todo.pop_back();
    if (a.isIndirect() && !seen.insert(a.getObjGen()).second) continue;
    if (!a.isDictionary()) continue;
    if (a.getKey("/S").isNameAndEquals("/GoTo")) {
      QPDFObjectHandle d = a.getKey("/D");
      int to = 0;
      if (d.isArray() && d.getArrayNItems() > 0 && d.getArrayItem(0).isIndirect())
        for (size_t k = 0; k < pages.size(); ++k)
          if (pages[k].getObjGen() == d.getArrayItem(0).getObjGen()) to = int(k) + 1;
      run.push_back("GoTo " + std::to_string(to));
    } else {
      run.push_back(a.getKey("/S").unparse());
    }
    QPDFObjectHandle next = a.getKey("/Next");
    if (next.isArray()) {
      const std::vector<QPDFObjectHandle> items = next.getArrayAsVector();
      todo.insert(todo.end(), items.rbegin(), items.rend());
    } else if (next.isDictionary()) {
      todo.push_back(next);
    }
  }
  return run;
}

ChainRuns chain_runs(const QString& path) {
  QPDF q;
  q.processFile(QFile::encodeName(path).constData());
  std::vector<QPDFObjectHandle> pages = q.getAllPages();
  ChainRuns runs;
  for (size_t k = 0; k < pages.size(); ++k) {
    QPDFObjectHandle list = pages[k].getKey("/Annots");
    if (!list.isArray()) continue;
    for (QPDFObjectHandle a : list.getArrayAsVector())
      runs[{int(k) + 1, int(a.getKey("/Rect").getArrayItem(0).getNumericValue())}] = chain_run(a.getKey("/A"), pages);
  }
  return runs;
}

ChainObjects chain_objects(const QString& path) {
  QPDF q;
  q.processFile(QFile::encodeName(path).constData());
  ChainObjects c;
  for (QPDFObjectHandle o : q.getAllObjects()) {
    if (!o.isDictionary()) continue;
    const bool action = o.getKey("/S").isNameAndEquals("/GoTo") || o.getKey("/S").isNameAndEquals("/URI");
    if (action) ++c.actions;
    if (!action && !o.getKey("/Type").isNameAndEquals("/Annot")) continue;
    std::vector<std::pair<QPDFObjectHandle, int>> todo{{o, 1}};
    while (!todo.empty()) {
      auto [at, depth] = todo.back();
      todo.pop_back();
      c.deepest = std::max(c.deepest, depth);
      std::vector<QPDFObjectHandle> below;
      if (at.isArray()) below = at.getArrayAsVector();
      if (at.isDictionary())
        for (auto& [key, item] : at.getDictAsMap()) below.push_back(item);
      for (QPDFObjectHandle b : below)
        if (!b.isIndirect()) todo.emplace_back(b, depth + 1);
    }
  }
  return c;
}

ChainRuns expected_chain_runs(const QString& in, const std::vector<int>& job) {
  const ChainRuns input = chain_runs(in);
  auto output_page = [&](int page, int copy) {
    int first = 0;
    for (size_t k = 0, seen = 0; k < job.size(); ++k) {
      if (job[k] != page) continue;
      if (!first) first = int(k) + 1;
      if (int(seen++) == copy) return int(k) + 1;
    }
    return first;
  };
  ChainRuns runs;
  for (size_t k = 0; k < job.size(); ++k) {
    const int copy = int(std::count(job.begin(), job.begin() + std::ptrdiff_t(k), job[k]));
    for (const auto& [where, run] : input) {
      if (where.first != job[k]) continue;
      std::vector<std::string> mapped;
      for (size_t i = 0; i < run.size(); ++i) {
        if (run[i].rfind("GoTo ", 0) != 0) {
          mapped.push_back(run[i]);
          continue;
        }
        const int to = output_page(std::stoi(run[i].substr(5)), copy);
        if (to) mapped.push_back("GoTo " + std::to_string(to));
        else if (i == 0) break;  // the link's own action leads nowhere: the link is left out
      }
      if (!mapped.empty()) runs[{int(k) + 1, where.second}] = mapped;
    }
  }
  return runs;
}
