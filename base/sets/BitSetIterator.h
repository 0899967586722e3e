// qmx::BitSetIterator: walks the members of a bit set, and moves bit by bit.
//
// The state is the current position alone: the id of the current bit (1-based),
// 0 for none. The set's buffer and MaxValue are read afresh on every move, so
// the iterator sees bit and MaxValue changes of its set and never reads a buffer
// the set has replaced; no search reports an id above MaxValue (stray bits are
// never members). Every move that answers bool fails on a set of MaxValue 0.
//
// Suffix _1 moves to a member, _0 to a non-member, no suffix to any bit. After a
// failed search the position stays where it was.
#pragma once

#include <cstdint>

#include "base/sets/SetIterator.h"

namespace qmx
{

class BitSet;

class BitSetIterator : public SetIterator
{
public:
    // Holds a reference to `set`; position 1.
    explicit BitSetIterator(const BitSet& set);
    ~BitSetIterator() override;

    // The current position.
    uint32_t operator*() const override { return mPosition; }
    // FirstBit_1, LastBit_1, NextBit_1, PrevBit_1.
    bool First() override { return FirstBit_1(); }
    bool Last() override { return LastBit_1(); }
    bool Next() override { return NextBit_1(); }
    bool Prev() override { return PrevBit_1(); }
    // To the set's n-th member; false, with position 0, when there is none.
    bool GoTo(uint32_t n) override;
    uint32_t FirstItem() override { return First() ? mPosition : 0; }
    uint32_t LastItem() override { return Last() ? mPosition : 0; }
    uint32_t NextItem() override { return Next() ? mPosition : 0; }
    uint32_t PrevItem() override { return Prev() ? mPosition : 0; }

    // The first or last member (non-member) of the set.
    virtual bool FirstBit_1();
    virtual bool FirstBit_0();
    virtual bool LastBit_1();
    virtual bool LastBit_0();
    // The nearest member (non-member) after or before the position.
    virtual bool NextBit_1();
    virtual bool NextBit_0();
    virtual bool PrevBit_1();
    virtual bool PrevBit_0();
    // Position 1, or MaxValue (0 for a set of MaxValue 0).
    virtual void FirstBit();
    virtual void LastBit();
    // One bit forward or back; false at MaxValue or at 1.
    virtual bool NextBit();
    virtual bool PrevBit();
    // False for 0 and ids above MaxValue.
    virtual bool GoToBit(uint32_t id);

protected:
    uint32_t get_MaxValue() const;

    uint32_t mPosition = 1;

private:
    // The nearest id in from..MaxValue (to..1 backward) whose bit is set (kOnes)
    // or clear; the position moves there when there is one.
    template <bool kOnes> bool SearchForward(uint32_t from);
    template <bool kOnes> bool SearchBackward(uint32_t from);

    smart_ptr<const BitSet> mSet;
};

} // namespace qmx
