// One EDT file examined on its own, for a catalogue of many: what it
// holds, read through the views' reader from bytes of its own, so that
// each thread can examine another file at the same time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct examined {
	int width = 0;      // 80 or 40: the variant
	std::string digest; // SHA-256 of the database
	int messages = 0, locations = 0, objects = 0, words = 0, entries = 0;
	std::vector<std::string> unread; // the tables not read to their end, by key
	std::size_t findings = 0;        // the checker's
	std::vector<std::string> first;  // the first of them, "TABLE:ITEM: what is wrong"
};

// A game can have millions of findings; a catalogue's page lists this many.
constexpr std::size_t findings_kept = 100;

// file holds an EDT file's bytes. False, with why, for a file too short
// to hold a database, as the listing would fail. Each finding goes to
// each instead, when given.
bool examine(const std::vector<std::uint8_t> &file, examined &e, std::string &why,
             const std::function<void(const std::string &)> *each = nullptr);
