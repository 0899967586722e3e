// Aggregates over the records that a link connects to the current record:
// count_linked(table, link [, direction]) and sum_linked, min_linked, max_linked,
// avg_linked(table, link, field [, direction]). The table, the link and the
// direction (TOCHILD, the default, or TOPARENT, in any case) are bare names; the
// field is a field of the linked table, optionally qualified by that table's name.
//
// qmx::ENode_Link_Aggregate is their base: Preprocess resolves the names once (the
// arguments are not prepared otherwise) and keeps the link, the starting table
// (the first argument's), the linked table (the link's other one), the direction
// and the join column (the starting table's place among the tables in scope, 0
// when it is not in scope). The link and the tables belong to the database, which
// outlives the prepared expression; they are kept without counting them.
//
// Refusals, with the display name first where a method error names it:
//   a first argument that is no name: xMethodError ERR_METHOD_WRONG_PARAM_VALUE
//     (0x9050B) "1"; no table of that name: xTableError ERR_TABLE_NOT_FOUND (0x70503);
//   a second argument that is no link: 0x9050B "2"; a link node without a link:
//     xLinkError ERR_LINK_NOT_FOUND (0x81502) "<UNKNOWN>"; a link that does not
//     touch the starting table: xLinkError ERR_LINK_WRONG_TABLE (0x81505) with the
//     table's and the link's names;
//   a field argument that is no name: 0x9050B "3"; a qualifier that names no
//     table: 0x70503, or another table than the linked one: 0x81505 (qualifier,
//     link); a name that is no field: xFieldError ERR_FIELD_NOT_FOUND (0x8050B);
//   a direction that is no name of the two words: 0x9050B "4" (for count_linked,
//     whose third argument is the direction, a name of another word is "4" and
//     any other node "3").
//
// Values for record r of the starting table:
// - ENode_Link_Count ("Count_Linked", 2 to 3): the link's count of linked records,
//   never NULL; integer.
// - ENode_Link_Sum, _Min, _Max, _Avg ("Sum_Linked", "Min_Linked", "Max_Linked",
//   "Avg_Linked", 3 to 4): over the field's values of the linked records, NULL
//   values skipped; NULL when none is left. Result type by the field's type:
//   integer (types 1-11, 16-18, 28-30), double (12, 13), text (19, 20, 24), else 0.
//   Sums wrap in the integer widths; Avg divides in the width asked for (so an
//   integer average truncates toward zero). The text of Sum and Avg is the "%g"
//   text of double_val; Min and Max compare texts code point by code point.
//
// Slot order: those of ENode_Func, with get_JoinColumnIndex and Preprocess
// overridden; the aggregates override the value accessors.
#pragma once

#include <cstdint>

#include "base/object/Enumerations.h"
#include "engine/expr/ENode_Func.h"

namespace qmx
{

class I_Link;
class I_TableEx;
class SetIterator;

class ENode_Link_Aggregate : public ENode_Func
{
public:
    ENode_Link_Aggregate() = default;

    uint32_t get_JoinColumnIndex() const override { return mJoinColumnIndex; }
    // Resolves table, link, field and direction (see the header). Gives none.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;

    smart_ptr<I_Link> get_Link() const;
    void put_Link(I_Link* link) { mLink = link; }
    void put_TableA(I_TableEx* table) { mTableA = table; }
    void put_TableB(I_TableEx* table) { mTableB = table; }
    void put_Direction(ERecursionDirection direction) { mDirection = direction; }
    ERecursionDirection get_Direction() const { return mDirection; }

    // The record ids of the linked table that the link connects to the record; none
    // when there are none.
    smart_ptr<SetIterator> SelectLinked(uint32_t recId) const;

protected:
    void PreprocessFirstParam(Environment* environment);
    void PreprocessSecondParam(Environment* environment);
    void PreprocessThirdParam(Environment* environment);
    // Argument `index` as the direction word; a node that is no name reports
    // `notNameReport`, a name of another word 4.
    void PreprocessDirection(uint32_t index, uint32_t notNameReport);
    void SetResultType_BasedOnThirdParam();
    // Throws the count errors of a function node for the arguments held.
    void CheckCount() const;
    [[noreturn]] void ThrowWrongParam(uint32_t index) const;

    I_Link* mLink = nullptr;      // the database's
    I_TableEx* mTableA = nullptr; // the database's
    I_TableEx* mTableB = nullptr; // the database's
    ERecursionDirection mDirection = static_cast<ERecursionDirection>(0);
    uint32_t mJoinColumnIndex = 0;
};

class ENode_Link_Count final : public ENode_Link_Aggregate
{
public:
    ENode_Link_Count();

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    void SetResultType() override;
};

// The value aggregates; A is the rule (Sum, Min, Max, Avg). Instantiated for those
// four only (ENode_Link_Aggregate.cpp).
template <class A> class ENode_Link_Value final : public ENode_Link_Aggregate
{
public:
    ENode_Link_Value();

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    String* str_val(uint32_t recId, int32_t limit) override;
    void SetResultType() override;

private:
    template <class T> T Aggregate(uint32_t recId);
};

struct LinkSum
{
    static constexpr const char* kName = "Sum_Linked";
};
struct LinkMin
{
    static constexpr const char* kName = "Min_Linked";
};
struct LinkMax
{
    static constexpr const char* kName = "Max_Linked";
};
struct LinkAvg
{
    static constexpr const char* kName = "Avg_Linked";
};

using ENode_Link_Sum = ENode_Link_Value<LinkSum>;
using ENode_Link_Min = ENode_Link_Value<LinkMin>;
using ENode_Link_Max = ENode_Link_Value<LinkMax>;
using ENode_Link_Avg = ENode_Link_Value<LinkAvg>;

} // namespace qmx
