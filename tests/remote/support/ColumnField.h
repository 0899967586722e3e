// A field double for the record-buffer tests: an unsigned 32-bit column with a
// null flag per element, whose wire form is one u32. It keeps its column in a bare
// array, so that a buffer that drives it beyond its elements trips the sanitizer
// build. Everything a buffer does not use answers a default.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/io/I_Stream.h"
#include "base/object/I_IndexStyle.h"
#include "base/object/I_Table.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/Range.h"
#include "base/values/I_Value.h"
#include "remote/buffers/I_RecordBuffer.h"
#include "remote/fields/I_Buffered_Field.h"
#include "tests/remote/support/LoopbackPeer.h"

namespace qmx
{
namespace test
{

// Two states live side by side here: the column's elements, reached through a position that the
// Move methods set, and the current value, which the I_Field accessors read and write. They meet
// only in LoadValue, StoreValue and SetBlank. No method checks the position against the element
// count, so that a wrong step by the buffer under test is not hidden.
class ColumnField : public I_Buffered_Field
{
    QMX_IMPLEMENT_UNKNOWN

public:
    ColumnField() = default;
    // A field whose blank value is `defaultValue` instead of NULL.
    explicit ColumnField(uint32_t defaultValue) : mHasDefault(true), mDefault(defaultValue) {}

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // For the tests: the column as the buffer left it.
    uint32_t get_Element() const { return mElement; }
    // Back to 0 after Deallocate.
    uint32_t get_Allocated() const { return mCount; }
    // `element` must be below get_Allocated(), and the column must not have been released.
    uint32_t get_ElementValue(uint32_t element) const { return mValues[element]; }
    bool get_ElementIsNull(uint32_t element) const { return mNulls[element]; }
    // Keeps its number when put_IsNull marks the record NULL, so it has meaning only together with
    // get_IsNull.
    uint32_t get_CurrentValue() const { return mValue; }
    // The values GetData has read since the column was allocated.
    uint32_t get_Received() const { return mReceived; }
    // The access of the last SetBlank; -1 before any.
    int32_t get_BlankAccess() const { return mBlankAccess; }

    // ---- I_Buffered_Field ----
    void Init(I_Table*, bool) override {}
    // These setters drop what they are given; the matching getters further down answer constants.
    void PutName(const String&) override {}
    void PutIsNullable(bool) override {}
    void PutMaxLength(uint32_t) override {}
    void PutIsMethod(bool) override {}
    void PutIsIndexed(bool) override {}
    void PutIsUnique(bool) override {}
    void PutID(uint16_t) override {}
    void PutSize(uint64_t) override {}
    void PutIsIndexByWords(bool) override {}
    void PutDefaultValue(smart_ptr<I_Value>) override {}
    // Replaces an earlier column and starts again at element 0 with nothing received. The current
    // value, the dirty flag and the blank access stay as they were.
    void Allocate(uint32_t count) override;
    // Leaves the count of received values alone, so a test can still read it after the buffer has
    // released its columns.
    void Deallocate() override;
    // Tests the array and not the count: after Allocate(0) the column counts as allocated although
    // it has no element.
    bool get_IsAllocated() const override { return mValues != nullptr; }
    // Without `moveNext` the position stays, and the next call overwrites the same element. Two
    // such calls count as two received values but fill one element. The current value does not
    // change until LoadValue.
    void GetData(I_PacketRcv& packet, bool moveNext) override;
    // Sends the current value and not the element, so LoadValue has to come first for a stored
    // row. The null flag is not sent, and the position does not move.
    void PutData(I_PacketSnd& packet) override;
    // Moving changes the position alone; the current value still belongs to the former element
    // until LoadValue is called.
    void MoveFirst() override { mElement = 0; }
    // An empty column gives 0, since 0 - 1 would wrap to 4294967295.
    void MoveLast() override { mElement = mCount == 0 ? 0 : mCount - 1; }
    // May step to one past the last element, which is a valid place to rest but not to load or
    // store.
    void MoveNext() override { ++mElement; }
    // From element 0 the unsigned position wraps to 4294967295, and a MoveNext brings it back to
    // 0.
    void MovePrev() override { --mElement; }
    void MoveTo(uint32_t element) override { mElement = element; }
    void LoadValue() override;
    // Copies the value and its null flag together, and leaves the dirty flag set.
    void StoreValue() override;
    // Nothing to free: each element is a plain number inside the array.
    void DeallocateDynamicData(uint32_t) override {}

    // ---- I_Field: the value of the current record ----
    bool get_IsNull() const override { return mIsNull; }
    // The number itself is kept: after put_Value with 7, setting NULL and clearing it again gives
    // 7 once more. The element is untouched until StoreValue.
    void put_IsNull(bool isNull, EValueAccess) override { mIsNull = isNull, mDirty = true; }
    // Makes a new value object on each call, so changing the result does not change the field.
    smart_ptr<I_Value> get_Value() const override;
    smart_ptr<I_Value> get_Value(EValueAccess) override { return get_Value(); }
    // Changes the current record only; StoreValue carries it into the column.
    void put_Value(smart_ptr<const I_Value> value) override;
    bool get_IsDirty() const override { return mDirty; }
    // The one way to clear the flag, as neither loading, storing nor blanking resets it.
    void put_IsDirty(bool dirty) override { mDirty = dirty; }
    // Gives NULL, or the default for a field made with one, and does not mark the field dirty.
    void SetBlank(EValueAccess access) override;

    // ---- I_Field: not used by a buffer ----
    void FinishCreate(smart_ptr<I_Table>, uint32_t, uint16_t, smart_ptr<const I_PropertyContainer>) override {}
    void FinishConvert(smart_ptr<I_Table>, uint32_t, uint16_t, smart_ptr<const I_PropertyContainer>) override {}
    void InitCloned(smart_ptr<const I_Field>, smart_ptr<I_Table>) override {}
    smart_ptr<I_Value> get_DefaultValue() const override { return nullptr; }
    void put_DefaultValue(smart_ptr<const I_Value>) override {}
    uint16_t get_ID() const override { return 0; }
    void put_ID(uint16_t) override {}
    smart_ptr<I_IndexStyle> get_IndexStyle() override { return nullptr; }
    void put_IndexStyle(smart_ptr<I_IndexStyle>) override {}
    bool get_IsMethod() const override { return false; }
    bool get_IsTemporary() const override { return false; }
    // The four bytes of one u32 element, a fixed length that the setter below refuses to change.
    uint32_t get_MaxLength() const override { return 4; }
    bool put_MaxLength(uint32_t) override { return false; }
    const String& get_MethodText() const override;
    void put_MethodText(const String&) override {}
    const String& get_Name() const override;
    void put_Name(const String&) override {}
    uint32_t get_RecID() const override { return 0; }
    uint64_t get_Size() const override { return 0; }
    smart_ptr<I_Table> get_Table() const override { return nullptr; }
    // Agrees with the kind of value that get_Value creates.
    uint32_t get_Type() const override;
    String get_TypeString(const char*) const override;
    smart_ptr<I_PropertyContainer> get_Properties() const override { return nullptr; }
    // Has to be true, as a field without a default becomes NULL when blanked.
    bool get_Nullable() const override { return true; }
    void put_Nullable(bool) override {}
    bool get_Indexed() const override { return false; }
    void put_Indexed(bool) override {}
    bool get_Unique() const override { return false; }
    void put_Unique(bool) override {}
    bool get_Identity() const override { return false; }
    uint16_t get_FlagsAlwaysON() const override { return 0; }
    uint16_t get_FlagsAlwaysOFF() const override { return 0; }
    void Assign(const I_Field&) override {}
    void AssignDefault() override {}
    // The searches answer a null pointer, not an empty set, so a caller may not use the result
    // unchecked.
    smart_ptr<BitSet> FindLike(smart_ptr<const I_Value>, uint16_t, smart_ptr<const BitSet>, ESearch) const override
    {
        return nullptr;
    }
    smart_ptr<BitSet> FindRegEx(smart_ptr<const I_Value>, smart_ptr<const BitSet>, ESearch) const override
    {
        return nullptr;
    }
    // Leaves the output pointer's target unwritten.
    bool ValueExists(smart_ptr<const I_Value>, smart_ptr<BitSet>, uint32_t*, ESearch) const override { return false; }
    smart_ptr<BitSet> FindValue(smart_ptr<const I_Value>, smart_ptr<const BitSet>, ESearch) const override
    {
        return nullptr;
    }
    smart_ptr<BitSet> FindNotValue(smart_ptr<const I_Value>, smart_ptr<const BitSet>, ESearch) const override
    {
        return nullptr;
    }
    smart_ptr<ArraySet> FindValueAsArraySet(smart_ptr<const I_Value>, smart_ptr<const BitSet>, uint32_t,
                                            ESearch) const override
    {
        return nullptr;
    }
    uint32_t FindSingleValue(smart_ptr<const I_Value>, smart_ptr<const BitSet>, ESearch) const override { return 0; }
    smart_ptr<BitSet> FindRange(smart_ptr<const Range>, smart_ptr<const BitSet>, ESearch) const override
    {
        return nullptr;
    }
    smart_ptr<ArraySet> FindRangeAsArraySet(smart_ptr<const Range>, smart_ptr<const BitSet>, uint32_t,
                                            ESearch) const override
    {
        return nullptr;
    }
    smart_ptr<BitSet> FindValues(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>>, smart_ptr<const BitSet>,
                                 ESearch) const override
    {
        return nullptr;
    }
    smart_ptr<BitSet> FindRanges(smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>>, smart_ptr<const BitSet>,
                                 ESearch) const override
    {
        return nullptr;
    }
    smart_ptr<BitSet> FindValuesAndRanges(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>>,
                                          smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>>, smart_ptr<const BitSet>,
                                          ESearch) const override
    {
        return nullptr;
    }
    smart_ptr<BitSet> FindNulls(smart_ptr<const BitSet>, ESearch) const override { return nullptr; }
    smart_ptr<BitSet> FindNotNulls(smart_ptr<const BitSet>, ESearch) const override { return nullptr; }
    smart_ptr<BitSet> InvertSelection(smart_ptr<BitSet>) const override { return nullptr; }
    smart_ptr<BitSet> FindDistinct(smart_ptr<const BitSet>, ESearch) const override { return nullptr; }
    void Defragment() override {}
    bool Diagnose(smart_ptr<I_OStream>, EVerboseLevel) override { return false; }
    bool Diagnose(smart_ptr<I_Location>, EVerboseLevel) override { return false; }
    void Compact() override {}
    void Reindex() override {}
    void Repair() override {}
    void OnDatabaseDestroy() override {}

private:
    // Allocated and released together with mNulls, both with mCount elements.
    std::unique_ptr<uint32_t[]> mValues;
    std::unique_ptr<bool[]> mNulls;
    uint32_t mCount = 0;
    // Can lie outside the column after a move; nothing pulls it back into range.
    uint32_t mElement = 0;
    uint32_t mValue = 0;
    // A field is NULL until a value is loaded, put or blanked to a default.
    bool mIsNull = true;
    bool mDirty = false;
    // Held apart from mDefault so that a default of 0 still differs from having none:
    // ColumnField(0) blanks to 0, ColumnField() to NULL.
    bool mHasDefault = false;
    uint32_t mDefault = 0;
    // Signed, so that -1 can stand beside the access values; a new Allocate does not reset it.
    int32_t mBlankAccess = -1;
    uint32_t mReceived = 0;
};

// A field list of `count` new columns; the columns themselves go to `columns`.
smart_ptr<BufferedFieldList> MakeColumnList(uint32_t count, std::vector<smart_ptr<ColumnField>>& columns);

// One row in the columns' wire form: each value a big-endian u32.
Bytes Row(std::initializer_list<uint32_t> values);

} // namespace test
} // namespace qmx
