// qmx::Index_Page_Tables: tables that a page object derives from a page's bytes (the
// string page's entry offsets and the sort-key prefixes of its entries), kept while
// the object stands on other pages so that coming back to an unchanged page does not
// derive them again. It is derived data only: nothing of it is stored.
//
// Tables are kept by physical page. Each page has a content version that every write
// to it, and its making or deleting as a logical page, advances (forgetting its
// table); dropping all of them (the file may have changed underneath) starts a new
// generation. A table is taken back only for the version and generation it was
// derived in, so a page object whose page another writer changed cannot keep its
// stale table.
//
// A table moves between the page object and the tables, never copied: a page object
// takes its page's table back whole and keeps it whole when it moves on. So that the
// tables hold their entries and little more, whatever room a table's vectors grew to
// is given back when it is kept, and a page that is taken back or changed holds
// nothing until it is kept again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/values/SortKeyPrefix.h"

namespace qmx
{

class Index_Page_Tables
{
public:
    // What a table was derived for: the page's content version in a generation.
    struct Version
    {
        uint32_t generation = 0;
        uint32_t content = 0;
        bool operator==(const Version& other) const
        {
            return generation == other.generation && content == other.content;
        }
    };

    // The two numbers of an entry's sort-key prefix; the prefix's kind is in the
    // entry's key state.
    struct KeyBits
    {
        uint64_t high = 0;
        uint64_t low = 0;
    };

    // The tables of one page: the offset of each entry, and the sort-key prefix of
    // each entry as far as searches have made them (keyStates[i], as
    // Index_String_Page names them: not made yet, none (the collator gives none), or
    // made into keys[i] with the prefix's kind), under the collator state `keyStamp`.
    // Keys that are not as many as the offsets count as none made.
    struct Table
    {
        std::vector<uint32_t> offsets;
        std::vector<KeyBits> keys;
        std::vector<uint8_t> keyStates;
        int32_t keyStamp = 0;

        void swap(Table& other);
    };

    // The room beyond `entries` that a kept vector may hold; a vector that grows by
    // no more than this when full keeps its room.
    static constexpr size_t RoomFor(size_t entries) { return entries / 8 + 8; }

    Version VersionOf(uint32_t physical) const;
    // Moves the kept table of physical page P into `table` (what `table` held is
    // let go); false, `table` unchanged, when none is kept.
    bool Take(uint32_t physical, Table& table);
    // Keeps `table` for P when it was derived for P's current version, leaving
    // `table` empty; otherwise it is left to the caller. A vector of it with more
    // room than RoomFor its entries gives that room back.
    void Keep(uint32_t physical, const Version& version, Table& table);
    // P was written, made or deleted: its kept table is forgotten and its version
    // advances.
    void OnPageChanged(uint32_t physical);
    void Drop();

private:
    struct Slot
    {
        uint32_t content = 0;
        bool known = false;
        Table table;
    };

    std::vector<Slot> mSlots; // by physical page
    uint32_t mGeneration = 0;
};

} // namespace qmx
