// The named destinations a file's links ask for, as they are kept: each name found by its hash and
// told from the others by its bytes, against a map of the same names that keeps the first of equal
// names, as the tree's reading does.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "shared/pdf/pdflib_impl.h"

namespace {

using NamedDests = pdfimpl::ImportFile::NamedDests;

// Names as producers write them and as a hostile file might: long shared prefixes that differ only
// past the sixteenth byte, one the start of another, bytes past 127 and control bytes, the empty
// name, names given twice (next to each other and apart), in a count that fills several blocks of
// sixteen and ends inside one.
std::vector<std::string> wild_names() {
  std::vector<std::string> names = {"", "a", "ab", "abc", "page.1", "page.10", "page.100", "page.1000"};
  for (int i = 0; i < 40; ++i) names.push_back("subsection.12.3.4.5." + std::to_string(i));
  for (int i = 0; i < 20; ++i) names.push_back(std::string("0123456789abcdef") + char('A' + i) + "tail");
  names.push_back(std::string("caf\xc3\xa9"));
  names.push_back(std::string("caf\xc3\xa8"));
  names.push_back(std::string("\xfe\xff\x00\x41", 4));
  names.push_back(std::string("line\nbreak\r"));
  names.push_back(std::string(300, 'x'));  // a length of two bytes
  names.push_back(std::string(300, 'x') + "y");
  names.push_back("page.10");  // twice, apart
  names.push_back("abc");
  return names;
}

// Names not kept, about the kept ones: before the first, after the last, between two, a kept
// name's start and one with a byte more, and one differing only in its last byte.
const std::vector<std::string> kAbsent = {"\x01", "zzzz", "page.2", "page.", "page.10000", "abcd",
                                          "subsection.12.3.4.5.400", "0123456789abcdefAtai",
                                          std::string("caf\xc3\xa7"), std::string(299, 'x'), std::string(301, 'x')};

// Kept in the order given: each name's destination its place in names (plus one), the first of
// equal names winning; the map is what the lookup must agree with.
void build(const std::vector<std::string>& names, NamedDests& named, std::map<std::string, uint32_t>& model) {
  for (size_t k = 0; k < names.size(); ++k) {
    model.emplace(names[k], static_cast<uint32_t>(k + 1));
    if (named.add(names[k])) named.set(named.size() - 1, static_cast<uint32_t>(k + 1), 0, "[/Fit]");
  }
  named.seal();
}

void expect_agrees(const NamedDests& named, const std::map<std::string, uint32_t>& model) {
  for (const auto& [name, obj] : model) {
    const std::optional<NamedDests::Dest> d = named.find(name);
    ASSERT_TRUE(d) << name;
    EXPECT_EQ(d->obj, obj) << name;
  }
  for (const std::string& name : kAbsent) EXPECT_FALSE(named.find(name)) << name;
}

}  // namespace

// Sorted as a tree's leaves mostly are, shuffled as some producers' are (and as a tree with its
// /Limits wrong gives them), and many: every name leads to its own destination, and none absent
// is found.
TEST(NamedDests, EachNameFoundAsAMapOfTheFirstOfEqualNamesFindsIt) {
  std::vector<std::string> sorted = wild_names();
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> shuffled = wild_names();
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  std::vector<std::string> many;
  for (int i = 0; i < 20000; ++i) many.push_back("cite." + std::to_string(i * 7919 % 20011));
  for (const auto* names : {&sorted, &shuffled, &many}) {
    SCOPED_TRACE(names == &sorted ? "sorted" : names == &shuffled ? "shuffled" : "many");
    NamedDests named;
    std::map<std::string, uint32_t> model;
    build(*names, named, model);
    EXPECT_EQ(named.size(), model.size());
    expect_agrees(named, model);
  }
  NamedDests none;
  none.seal();
  EXPECT_FALSE(none.find(""));
  EXPECT_FALSE(none.find("page.1"));
}

// Each destination's view kept once however many names lead to it: thousands of views, some
// shared by many names, one differing from another only in its generation or its last byte, one
// long enough for a two-byte length, the table of views grown several times over. Every name
// gives back its own generation and view, and names with the same ones share their place.
TEST(NamedDests, ViewsKeptOnceEachAndGivenBackAsSet) {
  std::mt19937 rng(11);
  std::vector<std::pair<uint32_t, std::string>> views;
  for (int i = 0; i < 3000; ++i) views.emplace_back(0, "[/XYZ 72 " + std::to_string(i) + " null ]");
  views.emplace_back(0, "[/Fit ]");
  views.emplace_back(1, "[/Fit ]");
  views.emplace_back(0, "[/Fit]");
  views.emplace_back(7, "[/FitH " + std::string(300, '9') + " ]");
  views.emplace_back(300, "[]");
  NamedDests named;
  std::vector<size_t> chosen;
  for (int i = 0; i < 20000; ++i) {
    const size_t v = i < static_cast<int>(views.size()) ? static_cast<size_t>(i) : rng() % views.size();
    ASSERT_TRUE(named.add("n." + std::to_string(i)));
    named.set(named.size() - 1, 5 + static_cast<uint32_t>(i), views[v].first, views[v].second);
    chosen.push_back(v);
  }
  named.seal();
  std::map<size_t, uint32_t> place;  // each view's place, as the first name with it has it
  for (size_t i = 0; i < chosen.size(); ++i) {
    const std::optional<NamedDests::Dest> d = named.find("n." + std::to_string(i));
    ASSERT_TRUE(d) << i;
    EXPECT_EQ(d->obj, 5 + i);
    uint32_t gen = 0;
    ASSERT_EQ(named.view_of(*d, gen), views[chosen[i]].second) << i;
    EXPECT_EQ(gen, views[chosen[i]].first) << i;
    EXPECT_EQ(place.emplace(chosen[i], d->view).first->second, d->view) << "name " << i << " has a view of its own";
  }
  EXPECT_EQ(place.size(), views.size());
}
