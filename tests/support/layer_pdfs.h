// Files with layers whose configuration is written as an attacker or a careless producer writes it,
// for the layer tests and for benchmarks.
#pragma once

#include <QByteArray>

#include <string>
#include <vector>

// A 200 x 100 page drawing red on one layer ("Die line", object 5, left half) and blue on another
// ("Art", object 6, right half): the catalog's /OCProperties as given, then objects 7, 8, ... as
// given in more.
QByteArray layered_page_pdf(const std::string& oc_properties, const std::vector<std::string>& more = {});

// That page, both layers on, in a file of about a kilobyte whose default configuration lists its
// lists inside themselves: /Order an array holding a label, a layer, a nested list and itself twice
// (followed as it stands, 2^33 lists), /RBGroups and /Locked each holding themselves twice; a named
// alternate configuration ("Loop") shows the same /Order with the art off.
QByteArray self_listing_order_pdf();

// That page, its default configuration with n usage entries (each of an event and a category of
// its own: /Print with /C1 ... /Cn, each for the die line) and n intents (/View, then /I2 ... /In):
// some 50 bytes an entry.
QByteArray many_usage_entries_pdf(int n);
