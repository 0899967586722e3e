// A record-id set that is neither a bit set nor an array set: it keeps its ids in
// an array set and answers only what is needed to walk it (count, emptiness,
// iterator, membership); every other operation is an unexpected call.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "base/sets/ArraySet.h"
#include "base/sets/Set.h"
#include "base/sets/SetIterator.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

class OtherKindOfSet : public Set
{
public:
    static smart_ptr<Set> Of(std::initializer_list<uint32_t> ids)
    {
        smart_ptr<OtherKindOfSet> set(new OtherKindOfSet());
        for (const uint32_t id : ids)
            set->mIds->Append(id);
        return set;
    }

    Set* Clone(bool) const override { UnexpectedCall("OtherKindOfSet::Clone"); }
    uint32_t get_Count() const override { return mIds->get_Count(); }
    bool get_IsEmpty() const override { return mIds->get_IsEmpty(); }
    smart_ptr<SetIterator> get_Iterator() const override { return mIds->get_Iterator(); }
    bool get_IsSorted() const override { return mIds->get_IsSorted(); }
    void put_IsSorted(bool) override { UnexpectedCall("OtherKindOfSet::put_IsSorted"); }
    void Append(uint32_t) override { UnexpectedCall("OtherKindOfSet::Append"); }
    void Remove(uint32_t) override { UnexpectedCall("OtherKindOfSet::Remove"); }
    bool Include(uint32_t id) const override { return mIds->Include(id); }
    void Sort() override { UnexpectedCall("OtherKindOfSet::Sort"); }
    smart_ptr<Set> Union(const smart_ptr<Set>&) override { UnexpectedCall("OtherKindOfSet::Union"); }
    smart_ptr<Set> Intersection(const smart_ptr<Set>&) override { UnexpectedCall("OtherKindOfSet::Intersection"); }
    smart_ptr<Set> Difference(const smart_ptr<Set>&) override { UnexpectedCall("OtherKindOfSet::Difference"); }
    smart_ptr<Set> SymmetricDifference(const smart_ptr<Set>&) override
    {
        UnexpectedCall("OtherKindOfSet::SymmetricDifference");
    }
    void From(const smart_ptr<I_IStream>&, bool) override { UnexpectedCall("OtherKindOfSet::From"); }
    void From(I_PacketRcv*, bool) override { UnexpectedCall("OtherKindOfSet::From"); }
    void To(const smart_ptr<I_OStream>&, bool) const override { UnexpectedCall("OtherKindOfSet::To"); }
    void To(I_PacketSnd*, bool) const override { UnexpectedCall("OtherKindOfSet::To"); }

private:
    smart_ptr<ArraySet> mIds{new ArraySet(4)};
};

} // namespace test
} // namespace qmx
