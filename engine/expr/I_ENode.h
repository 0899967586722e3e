// qmx::I_ENode: an expression node. Every search condition, calculated field, select
// column, default value and routine argument is a tree of these, preprocessed once
// against an Environment and then evaluated record by record.
//
// Evaluation is pulled: a caller asks the root for its value for a record id
// (RecID; 0 stands for the fields' current values) through a typed accessor,
// function nodes ask their children with the same RecID, leaves read their field,
// parameter or constant. An accessor reports NULL by setting the node's null flag
// and giving 0, 0.0 or no text: callers test is_null after each call.
//
// Dates and times are read through the integer accessors in their encodings
// (base/values/DateTimeEncoding.h): date and time through long_val, date-time
// through llong_val.
//
// Slot order after the five operations of I_Unknown is the numbering below (1-48).
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/I_Unknown.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"
#include "base/text/UChar.h"

namespace qmx
{

class ArraySet;
class Environment;
class I_Collator;
class I_Field;
class I_FieldEx;
class I_Table;
class I_Value;
class LockConflict;
class Range;
class Set;
class String;

class I_ENode : public virtual I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_ENode;

    // The node kind.
    enum Type : int32_t
    {
        kNode_Other = 0,    // NULL, current date or time, interval, parameters ...
        kNode_IntConst = 1, // integer, date, time and date-time literals
        kNode_DoubleConst = 2,
        kNode_StrConst = 3,
        kNode_Func = 4, // operators, built-in functions, predicates, aggregates
        kNode_Field = 5
    };

    // The type of the node's value.
    enum ResultType : int32_t
    {
        kResult_Unknown = 0,
        kResult_Int = 1,
        kResult_Double = 2,
        kResult_String = 3,
        kResult_DateTime = 4,
        kResult_Date = 5,
        kResult_Time = 6
    };

    // Whether the maximal length of the text form is the same for every record.
    enum LengthType : int32_t
    {
        kLength_Unknown = 0,
        kLength_Fixed = 1,
        kLength_Variable = 2
    };

    // The function kind by which other nodes recognise a few node classes; a node
    // that forwards to another gives that node's kind.
    enum FuncKind : int32_t
    {
        kFunc_None = 0,
        kFunc_Left = 1,
        kFunc_Right = 2,
        kFunc_Locate = 3,
        kFunc_PointedField = 4,
        kFunc_Null = 5,
        kFunc_Default = 6
    };

    using FieldArray = ArrayOfSmartPtrs<smart_ptr<I_Field>>;
    using FieldExArray = ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>;
    using RangeArray = ArrayOfSmartPtrs<smart_ptr<Range>>;

    /* 1*/ virtual Type get_Type() const = 0;
    /* 2*/ virtual ResultType get_ResultType() const = 0;
    /* 3*/ virtual FuncKind get_FuncType() const = 0;
    // The value does not depend on the record.
    /* 4*/ virtual bool is_const() const = 0;
    // The last value read from this node was NULL.
    /* 5*/ virtual bool is_null() const = 0;
    /* 6*/ virtual bool get_IsLeaf() const = 0;
    /* 7*/ virtual uint32_t get_ChildCount() const = 0;
    // 1-based; null when there is no such child.
    /* 8*/ virtual smart_ptr<I_ENode> get_Child(uint32_t index) const = 0;
    // The node or one of its children is an aggregate.
    /* 9*/ virtual bool get_IsAggregative() const = 0;
    // The 1-based column of a join row that the node reads; 0 for none.
    /*10*/ virtual uint32_t get_JoinColumnIndex() const = 0;
    // The table the node's fields belong to; null for none or several.
    /*11*/ virtual smart_ptr<I_Table> get_BaseTable() const = 0;
    // Makes field leaves read the values from before the change in progress.
    /*12*/ virtual void UsePrevValues(bool usePrevious) = 0;
    // Group and record selections for aggregates.
    /*13*/ virtual void SetGroup(uint32_t first, uint32_t last) = 0;
    /*14*/ virtual void SetSelection(const smart_ptr<ArraySet>& selection) = 0;
    /*15*/ virtual void SetSelection2(const smart_ptr<ArraySet>& selection) = 0;
    // The record ids of the current join row, one per join column.
    /*16*/ virtual void Set_JoinMixedFields_Values(const uint32_t* recIds) = 0;

    /*17*/ virtual int32_t long_val(uint32_t recId) = 0;
    /*18*/ virtual int64_t llong_val(uint32_t recId) = 0;
    /*19*/ virtual double double_val(uint32_t recId) = 0;
    // Writes the text form into the buffer, limited by `limit` (negative: no limit);
    // gives the position after the last unit written. Each class says how the limit
    // counts; callers size the buffer for limit + 1 units.
    /*20*/ virtual UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) = 0;
    // A new string that the caller deletes, or null; at most `limit` characters
    // (negative: no limit).
    /*21*/ virtual String* str_val(uint32_t recId, int32_t limit) = 0;
    // Gives this node the value of another (assignable nodes only).
    /*22*/ virtual void Assign(const smart_ptr<I_ENode>& source) = 0;
    /*23*/ virtual void put_CurrentRecID(uint32_t recId) = 0;

    // The length protocol of text results (see ENode).
    /*24*/ virtual LengthType GetLengthType() = 0;
    // The most characters of the text form for the record; -1 when unbounded.
    /*25*/ virtual int32_t max_length(uint32_t recId) = 0;
    // Bytes needed for the value: -1 when unbounded.
    /*26*/ virtual int32_t GetBytes(uint32_t recId) = 0;
    /*27*/ virtual int32_t define_length(uint32_t recId) = 0;
    /*28*/ virtual void setup_length_type() = 0;

    // A field below has been changed.
    /*29*/ virtual bool get_IsDirty() const = 0;
    // The node reads that field.
    /*30*/ virtual bool DependOn(const smart_ptr<const I_Field>& field) const = 0;
    // The type code of a field able to hold the value, with its flags and length.
    /*31*/ virtual uint32_t DefineFieldParameters(uint16_t& flags, int32_t& length) = 0;
    // The single field the expression reads, or null (not counted).
    /*32*/ virtual I_FieldEx* DefineUsedField() = 0;
    // The collator for comparisons of the node's text (not owned).
    /*33*/ virtual I_Collator* DefineUsedCollator() = 0;
    // The field when the node is exactly one field, or null (not counted).
    /*34*/ virtual I_Field* GetSingleField() = 0;
    // The conflict (owned by the caller) that refused the lock, or null.
    /*35*/ virtual LockConflict* Lock_PointedTable(const smart_ptr<Set>& records, uint8_t lockKind,
                                                   uint16_t ownerId) = 0;
    /*36*/ virtual bool Unlock_PointedSet(const smart_ptr<Set>& records, uint16_t ownerId) = 0;
    // A node that replaces this one in its parent, or null to keep it.
    /*37*/ virtual smart_ptr<I_ENode> Preprocess(Environment* environment) = 0;
    /*38*/ virtual smart_ptr<I_ENode> OptimiseSelf() = 0;
    /*39*/ virtual bool DependOnAny(const smart_ptr<FieldArray>& fields) const = 0;
    // Appends the fields the node reads.
    /*40*/ virtual void AddParticipatedFields(const smart_ptr<FieldExArray>& fields) = 0;
    // The 1-based position of that child; 0 when it is not one.
    /*41*/ virtual uint32_t FindChild(const smart_ptr<I_ENode>& child) const = 0;
    /*42*/ virtual void RemoveChild(uint32_t index) = 0;
    /*43*/ virtual void RemoveChild(const smart_ptr<I_ENode>& child) = 0;
    /*44*/ virtual void ReplaceChild(uint32_t index, const smart_ptr<I_ENode>& child) = 0;
    // Both trees have the same shape.
    /*45*/ virtual bool CompareTree(const smart_ptr<const I_ENode>& other) const = 0;
    // The ranges of values the node stands for, or null.
    /*46*/ virtual smart_ptr<RangeArray> toRange() = 0;
    // The value as a new value object, or null.
    /*47*/ virtual smart_ptr<I_Value> toValue() = 0;
    /*48*/ virtual void AddChild(const smart_ptr<I_ENode>& child) = 0;

private:
    // ENode is the one implementation, every other node class derives from it: an
    // I_ENode is always an ENode (PredicateOf and FieldLeafOf rely on it).
    I_ENode() = default;
    friend class ENode;
};

} // namespace qmx
