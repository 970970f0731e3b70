#pragma once

// Where a list counts as long, for each place that treats a long list differently, in one unit: entries.
// What takes a frame is counted in records, so each threshold is a record count; an answer's is reckoned
// from an entry's usual size, since its entries are not counted before it is parsed.
namespace LongList {

// A list up to this long is filled within the call: a few hundred texts measure within one turn.
constexpr int filledAtOnceEntries = 300;
// ... provided the list it replaces is no longer than this: taking more items out would take a frame.
constexpr int replacedAtOnceEntries = 3000;

// An answer of more than about this many entries is parsed off the GUI thread and its records completed
// over several turns: parsing it alone would take about a frame.
constexpr int parsedAsideEntries = 1024;
// The characters an entry of a list answer takes, about: ids, a name, an address, a short message.
constexpr int answerCharsPerEntry = 128;
constexpr int parsedAsideChars = parsedAsideEntries * answerCharsPerEntry;

// A replaced list of this many records or more is freed off the GUI thread: the allocator's last frees of a
// list of 100 000 take tens of milliseconds in one call, which no slicing can split.
constexpr int freedAsideEntries = 2048;

} // namespace LongList
