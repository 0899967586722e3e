#include "engine/expr/ENode_Pointed_Field.h"

#include <memory>

#include "base/object/I_Link.h"
#include "base/object/I_Table.h"
#include "base/object/InterfaceTypes.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/text/String.h"
#include "base/values/Value_string.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Field.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/storage/locks/RecordLocker.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrMethodOutOfRange = 0x90509; // ERR_METHOD_OUT_OF_RANGE
constexpr uint32_t kErrInternal = 0x99000;         // ERR_INTERNAL_ERROR

// For a link of a table to itself: from a record towards its parents, the records
// it points to.
constexpr ERecursionDirection kTowardsParents = static_cast<ERecursionDirection>(1);

} // namespace

ENode_Pointed_Field::ENode_Pointed_Field(const smart_ptr<ENode_Field>& leaf, const smart_ptr<I_Table>& targetTable,
                                         const smart_ptr<I_Table>& sourceTable, const smart_ptr<I_Link>& link)
    : ENode(kNode_Other), mLeaf(leaf), mLink(link), mTargetTable(targetTable), mSourceTable(sourceTable)
{
}

ENode_Pointed_Field::~ENode_Pointed_Field() = default;

uint32_t ENode_Pointed_Field::GetOpposite_RecID(uint32_t recId)
{
    mIsNull = true;
    const smart_ptr<ArraySet> linked = mLink->FindLinked(recId, mSourceTable, mTargetTable, kTowardsParents);
    if (!linked || linked->get_IsEmpty())
        return 0;
    if (linked->get_Count() > 1)
        throw xFieldError(kErrMethodOutOfRange, "->");
    mIsNull = false;
    return *linked->get_Begin();
}

I_ENode::ResultType ENode_Pointed_Field::get_ResultType() const
{
    return mLeaf->get_ResultType();
}

smart_ptr<I_Table> ENode_Pointed_Field::get_BaseTable() const
{
    return mLeaf->get_BaseTable();
}

int32_t ENode_Pointed_Field::long_val(uint32_t recId)
{
    const uint32_t target = GetOpposite_RecID(recId);
    return target ? mLeaf->long_val(target) : 0;
}

int64_t ENode_Pointed_Field::llong_val(uint32_t recId)
{
    const uint32_t target = GetOpposite_RecID(recId);
    return target ? mLeaf->llong_val(target) : 0;
}

double ENode_Pointed_Field::double_val(uint32_t recId)
{
    const uint32_t target = GetOpposite_RecID(recId);
    return target ? mLeaf->double_val(target) : 0.0;
}

UChar* ENode_Pointed_Field::str_val(uint32_t recId, UChar* buffer, int32_t limit)
{
    const uint32_t target = GetOpposite_RecID(recId);
    if (target)
        return mLeaf->str_val(target, buffer, limit);
    *buffer = 0;
    return buffer;
}

String* ENode_Pointed_Field::str_val(uint32_t recId, int32_t limit)
{
    const uint32_t target = GetOpposite_RecID(recId);
    return target ? mLeaf->str_val(target, limit) : nullptr;
}

// The leaf belongs to the target table: a source RecID handed to it would read an
// unrelated record, so every RecID is mapped, and an unlinked one becomes 0.
void ENode_Pointed_Field::put_CurrentRecID(uint32_t recId)
{
    mLeaf->put_CurrentRecID(GetOpposite_RecID(recId));
}

I_ENode::LengthType ENode_Pointed_Field::GetLengthType()
{
    return mLeaf->GetLengthType();
}

// RecID 0 names no source record, so no link reaches a target from it: it asks for
// the length the node can have at all (as the column made for the node does), which
// for a fixed length is the target field's own. Any other RecID is measured on its
// linked record; RecID 0 handed to a variable-length leaf would make it measure (and
// move to) the target table's current record, so an unlinked record measures 0 and
// leaves the leaf where it was.
bool ENode_Pointed_Field::AsksForTheTargetsLength(uint32_t recId)
{
    return recId == 0 && mLeaf->GetLengthType() == kLength_Fixed;
}

int32_t ENode_Pointed_Field::max_length(uint32_t recId)
{
    if (AsksForTheTargetsLength(recId))
        return mLeaf->max_length(0);
    const uint32_t target = GetOpposite_RecID(recId);
    return target ? mLeaf->max_length(target) : 0;
}

int32_t ENode_Pointed_Field::GetBytes(uint32_t recId)
{
    if (AsksForTheTargetsLength(recId))
        return mLeaf->GetBytes(0);
    const uint32_t target = GetOpposite_RecID(recId);
    return target ? mLeaf->GetBytes(target) : 0;
}

I_FieldEx* ENode_Pointed_Field::DefineUsedField()
{
    return mLeaf->get_Field();
}

I_Collator* ENode_Pointed_Field::DefineUsedCollator()
{
    I_FieldEx* field = mLeaf->get_Field();
    if (!mUsedCollator && field)
    {
        const smart_ptr<I_Value> value = static_cast<const I_Field*>(field)->get_Value();
        if (const auto* text = dynamic_cast<const Value_string*>(value.get()))
            mUsedCollator = text->get_Collator();
    }
    return mUsedCollator;
}

I_Field* ENode_Pointed_Field::GetSingleField()
{
    return mLeaf->get_Field();
}

smart_ptr<BitSet> ENode_Pointed_Field::FindLinkedTargets(const smart_ptr<Set>& records) const
{
    smart_ptr<BitSet> linked = mLink->FindLinkedAsBitSet(records, mSourceTable, mTargetTable, kTowardsParents);
    if (!linked || linked->get_IsEmpty())
        return nullptr;
    return linked;
}

// Record locks live on the engine's side of a table; a table without it cannot
// hold the target's locks.
I_TableEx& ENode_Pointed_Field::TargetTableEx() const
{
    auto* table = static_cast<I_TableEx*>(mTargetTable->QueryInterface(IID_I_TableEx));
    if (!table)
        throw xInternalError(kErrInternal);
    return *table;
}

LockConflict* ENode_Pointed_Field::Lock_PointedTable(const smart_ptr<Set>& records, uint8_t lockKind, uint16_t ownerId)
{
    const smart_ptr<BitSet> linked = FindLinkedTargets(records);
    if (!linked)
        return nullptr;
    return TargetTableEx().LockSet(linked, lockKind, ownerId, true).release();
}

bool ENode_Pointed_Field::Unlock_PointedSet(const smart_ptr<Set>& records, uint16_t ownerId)
{
    const smart_ptr<BitSet> linked = FindLinkedTargets(records);
    if (!linked)
        return true;
    return TargetTableEx().UnlockSet(linked, ownerId, true);
}

} // namespace qmx
