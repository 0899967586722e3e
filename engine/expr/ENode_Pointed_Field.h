// qmx::ENode_Pointed_Field: a field reached through a link (ptr->name, t.ptr.name,
// lnk->name). It is evaluated for a record of the source table (the one that holds
// the pointer), follows the link to the one linked record of the target table and
// reads the target field there through its field leaf. Every operation that takes
// a RecID maps it through the link first; an unlinked record reads as NULL.
//
// The node's null flag tells only whether a linked record exists; a NULL value of
// the target field is reported by the leaf's null flag while the node gives the
// leaf's answer for it.
//
// Lock requests on a set of source records are carried across the link to the
// linked records of the target table.
//
// Function kind 4 (kFunc_PointedField) tells it from a plain field leaf; its base
// table is the target table. It dumps as a plain Node.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/expr/ENode.h"

namespace qmx
{

class BitSet;
class ENode_Field;
class I_Link;
class I_TableEx;

class ENode_Pointed_Field : public ENode
{
public:
    // Node type 0. `targetTable` is the link's table 1 (the leaf's field belongs to
    // it), `sourceTable` its table 2.
    ENode_Pointed_Field(const smart_ptr<ENode_Field>& leaf, const smart_ptr<I_Table>& targetTable,
                        const smart_ptr<I_Table>& sourceTable, const smart_ptr<I_Link>& link);
    ~ENode_Pointed_Field() override;

    // The RecID of the target record linked to the source record, or 0 when there
    // is none; sets the null flag exactly when it gives 0. Throws xFieldError
    // ERR_METHOD_OUT_OF_RANGE (0x90509) "->" when the record is linked to several.
    uint32_t GetOpposite_RecID(uint32_t recId);

    const smart_ptr<ENode_Field>& get_Leaf() const { return mLeaf; }
    const smart_ptr<I_Link>& get_Link() const { return mLink; }
    const smart_ptr<I_Table>& get_TargetTable() const { return mTargetTable; }
    const smart_ptr<I_Table>& get_SourceTable() const { return mSourceTable; }
    // The 1-based position of the source table in the environment's table list;
    // stays 0 for a pointed field made through a link name.
    void put_JoinColumnIndex(uint32_t column) { mJoinColumnIndex = column; }

    Type get_Type() const override { return kNode_Func; }
    ResultType get_ResultType() const override;
    FuncKind get_FuncType() const override { return kFunc_PointedField; }
    uint32_t get_JoinColumnIndex() const override { return mJoinColumnIndex; }
    smart_ptr<I_Table> get_BaseTable() const override;

    // An unlinked record gives 0, 0.0, an empty text in the buffer or no string.
    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    String* str_val(uint32_t recId, int32_t limit) override;
    // Positions the leaf on the linked record (0 when unlinked).
    void put_CurrentRecID(uint32_t recId) override;

    LengthType GetLengthType() override;
    // The leaf's answers for the linked record; 0 for an unlinked one, which does not
    // reach the leaf. RecID 0 asks a fixed-length leaf for its length.
    int32_t max_length(uint32_t recId) override;
    int32_t GetBytes(uint32_t recId) override;

    I_FieldEx* DefineUsedField() override;
    // Once set, kept: the locale collator of the target field's text value.
    I_Collator* DefineUsedCollator() override;
    I_Field* GetSingleField() override;
    // Locks the target records linked to the set; null when granted or when none
    // is linked.
    LockConflict* Lock_PointedTable(const smart_ptr<Set>& records, uint8_t lockKind, uint16_t ownerId) override;
    // True when the linked target records were unlocked or none is linked.
    bool Unlock_PointedSet(const smart_ptr<Set>& records, uint16_t ownerId) override;

private:
    // RecID 0 and a fixed-length leaf: the length is the target field's own.
    bool AsksForTheTargetsLength(uint32_t recId);
    // The target records linked to any record of the set; null when none is.
    smart_ptr<BitSet> FindLinkedTargets(const smart_ptr<Set>& records) const;
    // The target table's engine side; xInternalError when it has none.
    I_TableEx& TargetTableEx() const;

    // Declared in the reverse order of release: source table, target table, link, leaf.
    smart_ptr<ENode_Field> mLeaf;
    smart_ptr<I_Link> mLink;
    smart_ptr<I_Table> mTargetTable;
    smart_ptr<I_Table> mSourceTable;
    uint32_t mJoinColumnIndex = 0;
};

} // namespace qmx
