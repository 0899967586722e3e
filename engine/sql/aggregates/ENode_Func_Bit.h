// BIT_AND(e), BIT_OR(e) and BIT_XOR(e): the non-NULL values of e over the table or
// the current group, read as unsigned 64-bit numbers (get_ULLong) and combined
// with AND, OR or exclusive OR from the start value (all bits set for AND, 0 for
// the others). The result is a new Unsigned Long Long value (type 11) that is not
// nullable: an empty set, or one of NULLs only, gives the start value.
//
// A constant argument is combined with itself once per record of the set without
// any read: AND and OR give the constant for at least one record, XOR gives it
// for an odd number of records and 0 otherwise; a NULL constant gives the start
// value. A non-constant argument without a single field has no table to walk in
// the table mode: xFeatureError 0xA000.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/sql/aggregates/ENode_Func_Agr.h"

namespace qmx
{

class ArraySet;
class I_ENode;
class I_FieldEx;
class I_TableEx;

namespace zsql
{

// What the three share; the kind chooses the operation.
class ENode_Func_Bit : public ENode_Func_Agr
{
public:
    ~ENode_Func_Bit() override;

    void SetResultType() override { mResultType = kResult_Int; }

protected:
    ENode_Func_Bit(const smart_ptr<I_ENode>& arg, ENode_Agr kind, const char* displayName);

    void CalculateValue() override;
};

class ENode_Func_Bit_And : public ENode_Func_Bit
{
public:
    explicit ENode_Func_Bit_And(const smart_ptr<I_ENode>& arg);
    ~ENode_Func_Bit_And() override;
};

class ENode_Func_Bit_Or : public ENode_Func_Bit
{
public:
    explicit ENode_Func_Bit_Or(const smart_ptr<I_ENode>& arg);
    ~ENode_Func_Bit_Or() override;
};

class ENode_Func_Bit_Xor : public ENode_Func_Bit
{
public:
    explicit ENode_Func_Bit_Xor(const smart_ptr<I_ENode>& arg);
    ~ENode_Func_Bit_Xor() override;
};

// The combined values of a field or an expression over the records first..last of
// the table (record ids; 0, 0 for all of them) or the positions first..last of the
// set.
uint64_t Bit_And_Records(const smart_ptr<I_TableEx>& table, const smart_ptr<I_FieldEx>& field, uint32_t first,
                         uint32_t last);
uint64_t Bit_And_Records(ArraySet* set, const smart_ptr<I_FieldEx>& field, uint32_t first, uint32_t last);
uint64_t Bit_And_Records(const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& expression, uint32_t first,
                         uint32_t last);
uint64_t Bit_And_Records(ArraySet* set, const smart_ptr<I_ENode>& expression, uint32_t first, uint32_t last);
uint64_t Bit_Or_Records(const smart_ptr<I_TableEx>& table, const smart_ptr<I_FieldEx>& field, uint32_t first,
                        uint32_t last);
uint64_t Bit_Or_Records(ArraySet* set, const smart_ptr<I_FieldEx>& field, uint32_t first, uint32_t last);
uint64_t Bit_Or_Records(const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& expression, uint32_t first,
                        uint32_t last);
uint64_t Bit_Or_Records(ArraySet* set, const smart_ptr<I_ENode>& expression, uint32_t first, uint32_t last);
uint64_t Bit_XOr_Records(const smart_ptr<I_TableEx>& table, const smart_ptr<I_FieldEx>& field, uint32_t first,
                         uint32_t last);
uint64_t Bit_XOr_Records(ArraySet* set, const smart_ptr<I_FieldEx>& field, uint32_t first, uint32_t last);
uint64_t Bit_XOr_Records(const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& expression, uint32_t first,
                         uint32_t last);
uint64_t Bit_XOr_Records(ArraySet* set, const smart_ptr<I_ENode>& expression, uint32_t first, uint32_t last);

} // namespace zsql
} // namespace qmx
