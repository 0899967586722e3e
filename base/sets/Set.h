// qmx::Set: a set of record ids, the currency of every search.
//
// A record id is an unsigned 32-bit number naming one record of a table; ids
// start at 1 and 0 means no record. Three kinds implement this interface:
// qmx::ArraySet (ids in a growable array, any order, repeats allowed),
// qmx::BitSet (one bit per id 1..MaxValue) and qmx::BitSet_01 (all ids or none,
// without storage). Sets are reference counted, start with a count of 0, and are
// used by one thread at a time.
#pragma once

#include <cstdint>

#include "base/object/ForeignPlugin.h"
#include "base/object/smart_ptr.h"
#include "base/values/I_Serializable.h"

namespace qmx
{

class SetIterator;

// The operation code of ArraySet::MakeOperation.
enum SetOperation : int32_t
{
    kSetIntersection = 1,
    kSetUnion = 2,
    kSetDifference = 3,
    kSetSymmetricDifference = 4
};

// Abstract. Slot order after the I_Unknown and I_ForeignPlugin parts is the
// order of the declarations below; the I_Serializable part follows as a second
// base. The stream and packet forms are described in base/sets/SetForms.h.
class Set : public ForeignPlugin_imp, public I_Serializable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    ~Set() override;

    // A new set (count 0, the caller takes the first reference): the same content
    // when `withContent` is true, empty otherwise. Array sets clone into array sets,
    // both bit-set kinds into plain bit sets.
    virtual Set* Clone(bool withContent) const = 0;
    virtual uint32_t get_Count() const = 0;
    virtual bool get_IsEmpty() const = 0;
    // A new iterator of the set's kind, holding a reference to this set.
    virtual smart_ptr<SetIterator> get_Iterator() const = 0;
    virtual bool get_IsSorted() const = 0;
    virtual void put_IsSorted(bool sorted) = 0;
    virtual void Append(uint32_t id) = 0;
    virtual void Remove(uint32_t id) = 0;
    virtual bool Include(uint32_t id) const = 0;
    virtual void Sort() = 0;

    // Each returns a new set, or null; the operands keep their members (an array
    // set may reorder them). The result for a null `other` and for mixed kinds is
    // given by each kind.
    virtual smart_ptr<Set> Union(const smart_ptr<Set>& other) = 0;
    virtual smart_ptr<Set> Intersection(const smart_ptr<Set>& other) = 0;
    virtual smart_ptr<Set> Difference(const smart_ptr<Set>& other) = 0;
    virtual smart_ptr<Set> SymmetricDifference(const smart_ptr<Set>& other) = 0;

    // Rows: I_ForeignPlugin (608) answered by the first base, I_Serializable (1901)
    // by the second.
    const INTERFACE_ITEM* GetInterfaceTable() const;

protected:
    Set() = default;
};

// Appends `count` ids to `set` as its Append would, one by one, reading them
// forward from `ids` when `forward` is true and backward (ids[0], ids[-1], ...)
// otherwise. Index code loads the record ids of an index page with it.
void AppendItems(const smart_ptr<Set>& set, const uint32_t* ids, uint32_t count, bool forward);

} // namespace qmx
