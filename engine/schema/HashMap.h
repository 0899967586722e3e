// qmx::HashMap: objects found by name, ignoring case. The database keeps one for its
// tables, views, triggers and stored procedures, and every record one for its
// fields.
//
// Items are kept in ascending order of the hash of the lower-cased name; items of
// equal hash lie next to each other, the newest first. An item points at the
// object's own name string (no copy is made), so an owner that renames an object
// moves its entry with Change at the same time. The map holds no reference to the
// objects and does not refuse a second entry for a name: owners check names before
// they register an object.
//
// The name hash lower-cases through one function-static string, so two hashes must
// never be computed at the same time; the engine runs on one thread at a time.
//
// Every Add, successful Remove and Clear raises a change count, so that a holder of
// an earlier look-up knows whether the names it saw may have moved; the items must
// therefore change only through these. An entry added as not counted (a name the
// engine chose for a table of its own making, made and dropped at every run of a
// query) moves the count neither when it comes nor when it goes.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/text/UChar.h"

namespace qmx
{

class String;

struct hash_item
{
    const String* name = nullptr; // the registered object's own name string
    const UChar* chars = nullptr; // the name's units when the item was made
    uint32_t hash = 0;            // hash of the lower-cased name
    void* object = nullptr;       // not counted
    bool counted = true;          // whether its coming and going moves the change count
};

// Paul Hsieh's SuperFastHash in its first published form, in unsigned 32-bit
// arithmetic over `length` bytes read as 16-bit halves in the machine's order; the
// bytes of a 3- or 1-byte tail count as signed. A null pointer or a length of 0 or
// less gives 0.
uint32_t SuperFastHash(const char* data, int32_t length);

class HashMap : public ArrayOfSimples<hash_item>
{
public:
    HashMap();

    // Inserts the entry before the entries of equal hash and returns it; the
    // pointer is valid until the map changes.
    const hash_item* Add(const String& name, void* object, bool counted = true);

    // The object registered under the name (ignoring case), or null. A length of -1
    // takes the text up to its terminating zero.
    void* Find(const String& name) const;
    void* Find(const UChar* name, int32_t length) const;

    // Removes the entry of `object` among those whose name hashes like `name` (the
    // name itself is not compared); false when there is none.
    bool Remove(const String& name, void* object);
    // Remove(oldName, object), and when that succeeded Add(newName, object): a
    // renamed entry counts.
    bool Change(const String& oldName, const String& newName, void* object);
    // Removes every entry.
    void Clear();

    // How many times the counted entries changed; equal counts mean equal counted
    // entries.
    uint32_t get_Changes() const { return mChanges; }

    // SuperFastHash of the lower-cased name's units; 0 for an empty or null name. A
    // length of -1 takes the text up to its terminating zero.
    static uint32_t GetHashOf(const String& name);
    static uint32_t GetHashOf(const UChar* name, int32_t length);

    // True when an item has the hash. `position` gets the 1-based position of the
    // first item whose hash is not less than `hash` (count + 1 when there is none,
    // 0 for an empty map).
    bool BSearch(uint32_t hash, uint32_t& position) const;

private:
    uint32_t mChanges = 0;
};

} // namespace qmx
