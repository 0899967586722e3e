// qmx::ENode_Field: the expression leaf of one column of a table. Evaluated for a
// record it reads that record's value of the field into its value buffer (a clone
// of the field's value made at construction, so reads allocate nothing) and gives
// it through the value accessors. Factory picks the typed subclass by the field's
// type code (ENode_TypeField.h, ENode_StringField.h); the plain class reads its
// value only as text or as a value (BLOB, Picture, ObjectsPtr ...), its number
// accessors are ENode's (NULL).
//
// RecID 0 stands for the field's current value (the record being written or the
// cursor's record). After put_CurrentRecID the leaf keeps what it read for RecID 0.
// With UsePrevValues, or when the column was named through OLD in a trigger, the
// leaf reads the value from before the change in progress.
//
// The field is not counted: the table owns its fields and outlives the tree. The
// leaf owns its buffer and its reference to the column reference it was resolved
// from (an unresolved column reference is itself an ENode_Field without a field,
// which reads as NULL).
//
// Slot order: those of ENode, then get_RollupIndex, put_RollupIndex, PreprocessLite.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/expr/ENode.h"

namespace qmx
{

class I_FieldEx;
class I_Table;

// The alias through which a column was named inside a trigger body.
enum ETriggerReferencing : int32_t
{
    kTriggerRef_None = 0,
    kTriggerRef_New = 1,
    kTriggerRef_Old = 2
};

class ENode_Field : public ENode
{
public:
    // Node type 5. With a field: result type by its type code, defined length its
    // value's get_MaxChars, fixed length type, buffer a clone of its value. Without
    // one: no buffer, result type 0, length 0.
    ENode_Field(const smart_ptr<ENode_Field>& columnRef, const smart_ptr<I_FieldEx>& field,
                ETriggerReferencing referencing);
    // The same with node type 0 and the name kept.
    ENode_Field(const smart_ptr<ENode_Field>& columnRef, const smart_ptr<I_FieldEx>& field, const String& name,
                ETriggerReferencing referencing);
    ~ENode_Field() override;

    // A new leaf of the class for the field's type code, or none without a field.
    // Throws xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000) "Using OLD alias
    // against BLOB field" for OLD on a type that only the plain class reads.
    static smart_ptr<ENode_Field> Factory(const smart_ptr<ENode_Field>& columnRef, const smart_ptr<I_FieldEx>& field,
                                          ETriggerReferencing referencing);

    // Reads the record (0: the current value) into the buffer; gives the null flag,
    // which it also sets. Errors of the field's reads pass through.
    bool LoadValueFromField(uint32_t recId);
    // Reads the record as LoadValueFromField does and gives the buffer itself, which
    // the next read overwrites (with the field's null flag; none without a field).
    const smart_ptr<I_Value>& ReadValue(uint32_t recId)
    {
        LoadValueFromField(recId);
        return mBuffer;
    }
    // The field's name; empty without a field.
    const String& get_Name() const;
    // The result type for the field's type code.
    void SetResultType();
    // Allows SET of this column in the trigger body prepared in the environment:
    // a BEFORE trigger, and NEW unless the trigger fires on DELETE. Throws
    // xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000) outside a trigger body,
    // xTriggerError ERR_TRIGGER_TIME (0x91504) with the trigger's name and its
    // time for any other time, ERR_TRIGGER_ALIAS_ERROR (0x91507) with the name,
    // the alias and "on delete" or "assignment" for the alias.
    void PreprocessForAssign(Environment* environment);

    I_FieldEx* get_Field() const { return mField; }
    ETriggerReferencing get_Referencing() const { return mReferencing; }
    // The text kept beside the field: the table qualifier the column was named with.
    void put_Name(const String& name) { mName = name; }
    const String& get_Qualifier() const { return mName; }
    uint32_t get_CurrentRecID() const { return mCurrentRecID; }
    // The 1-based column of the join row this leaf follows (0: none).
    void put_JoinColumnIndex(uint32_t column) { mJoinColumnIndex = column; }
    // A leaf over a field of a join's result table keeps the leaf over the joined
    // table's field that it stands for: the result table goes with its run, while
    // the tree (a view's compiled query) may run again over a new one.
    void put_BoundBeforeJoin(const smart_ptr<ENode_Field>& leaf) { mBoundBeforeJoin = leaf; }
    const smart_ptr<ENode_Field>& get_BoundBeforeJoin() const { return mBoundBeforeJoin; }

    uint32_t get_JoinColumnIndex() const override { return mJoinColumnIndex; }
    smart_ptr<I_Table> get_BaseTable() const override;
    void UsePrevValues(bool usePrevious) override { mUsePrevValues = usePrevious; }
    // Follows this leaf's column of the row (which holds one RecID per joined table,
    // so at least the join column index of them): a RecID makes the field read that
    // record, 0 (the missing side of an outer join) makes the field NULL and the
    // leaf read NULL for RecID 0, whether or not the field is nullable, until the
    // next row or a read of a RecID of its own. A leaf without a join column, or no
    // row, changes nothing.
    void Set_JoinMixedFields_Values(const uint32_t* recIds) override;
    // Reads the record; writes at most n characters and a terminator, n being the
    // limit less one (limits above 65535 and negative limits count as 65535), and
    // gives the end. NULL writes the empty text; a limit of 0 writes nothing.
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    // Reads the record; none for NULL, else a new string of at most `limit`
    // characters (negative: all).
    String* str_val(uint32_t recId, int32_t limit) override;
    // The source's value into the buffer of a positioned leaf, else into the field's
    // value opened for change (access mode 2); no value makes it NULL.
    void Assign(const smart_ptr<I_ENode>& source) override;
    // Positions the leaf: reads the record, and later reads of RecID 0 keep it.
    void put_CurrentRecID(uint32_t recId) override;
    bool get_IsDirty() const override;
    bool DependOn(const smart_ptr<const I_Field>& field) const override;
    // flags := 1, length := the field's get_MaxLength; gives the field's type code
    // (0 without a field, the length untouched).
    uint32_t DefineFieldParameters(uint16_t& flags, int32_t& length) override;
    I_FieldEx* DefineUsedField() override { return mField; }
    I_Field* GetSingleField() override;
    // The column reference resolved again in the environment, or none.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    // The leaf's field is in the list.
    bool DependOnAny(const smart_ptr<FieldArray>& fields) const override;
    // Appends the field unless the list holds it.
    void AddParticipatedFields(const smart_ptr<FieldExArray>& fields) override;
    // Reads the current RecID and gives the buffer itself, which the next read
    // overwrites.
    smart_ptr<I_Value> toValue() override;
    // "ENode_Field( <name> )".
    void Dump(I_OStream& stream) override;

    // A leaf of an enclosing query's column inside a correlated subquery reads the
    // current record of its table whatever record it is asked for; NULL while the
    // table stands on no record.
    void put_ReadsCurrentRecord(bool readsCurrent) { mReadsCurrentRecord = readsCurrent; }
    bool get_ReadsCurrentRecord() const { return mReadsCurrentRecord; }

    // A leaf of a GROUP BY column that a subtotal row rolls up reads NULL, whatever
    // record it is asked for, while this is set.
    void put_ReadsNull(bool readsNull) { mReadsNull = readsNull; }

    virtual uint32_t get_RollupIndex() const { return mRollupIndex; }
    virtual void put_RollupIndex(uint32_t index) { mRollupIndex = index; }
    virtual smart_ptr<I_ENode> PreprocessLite(const smart_ptr<I_Table>& table);

protected:
    I_FieldEx* const mField;
    smart_ptr<I_Value> mBuffer;
    uint32_t mCurrentRecID = 0;

private:
    ENode_Field(const smart_ptr<ENode_Field>& columnRef, const smart_ptr<I_FieldEx>& field, Type nodeType,
                const String& name, ETriggerReferencing referencing);

    const smart_ptr<ENode_Field> mColumnRef;
    smart_ptr<ENode_Field> mBoundBeforeJoin;
    String mName;
    const ETriggerReferencing mReferencing;
    uint32_t mJoinColumnIndex = 0;
    uint32_t mRollupIndex = 0;
    bool mUsePrevValues = false;
    bool mPositioned = false;
    bool mReadsCurrentRecord = false;
    bool mMissingFromJoinRow = false;
    bool mReadsNull = false;
};

// The node as a field leaf, or null for a node that is none and for no node: what a
// dynamic_cast to ENode_Field answers, from the family the node's constructors noted
// (every I_ENode is an ENode).
inline ENode_Field* FieldLeafOf(I_ENode* node)
{
    ENode* base = static_cast<ENode*>(node);
    return base && base->get_Family() == ENode::Family::kFieldLeaf ? static_cast<ENode_Field*>(base) : nullptr;
}

inline const ENode_Field* FieldLeafOf(const I_ENode* node)
{
    return FieldLeafOf(const_cast<I_ENode*>(node));
}

} // namespace qmx
