// qmx::ENode_Func_Cast: CAST(operand AS type). For each record the operand's value
// is converted through the value conversions to a value of the target type, made
// with the declared length (String, VarChar and Text characters, binary bytes) or
// precision and scale (Float, Double); the node reads that value in the accessor
// asked for. Decimal, which has no value class, converts as a Double with its
// precision and scale. A NULL operand, or a value that the conversions cannot
// turn into the target type, gives NULL.
//
// Dates, times and date-times meet texts in the date format of the database the
// node is prepared for (the defaults without one): a date-time operand cast to a
// text target gives its text in that format, not its encoded number, and a text
// cast to a date-time target is parsed with it.
//
// Result type by the target value's category: integers, Boolean and object
// pointers integer; Float and Double double; texts and binaries string; dates,
// times and date-times their own. Length: fixed, the declared length, for a String
// or VarChar target with one; per record, that of the converted text, for the other
// text and binary targets; none otherwise.
//
// Display name "CAST"; exactly 1 argument. Preprocess refuses a type without a
// value class with xMethodError ERR_METHOD_WRONG_PARAM_VALUE (0x9050B), "CAST" and
// the type code.
#pragma once

#include "engine/expr/ENode_Func.h"

namespace qmx
{

class ENode_TypeDef;
class I_Value;
struct DTFormat;

class ENode_Func_Cast final : public ENode_Func
{
public:
    ENode_Func_Cast(const smart_ptr<I_ENode>& operand, const smart_ptr<ENode_TypeDef>& target);

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    String* str_val(uint32_t recId, int32_t limit) override;
    int32_t define_length(uint32_t recId) override;
    void setup_length_type() override;
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    void SetResultType() override;
    // The display line and, one step in, the target type.
    void DumpSelf(I_OStream& stream) override;

    uint32_t get_TargetType() const { return mTargetType; }

private:
    // A String or VarChar target with a length: the text's room is known.
    bool HasDeclaredLength() const;
    // An empty nullable value of the target type, or none without a value class.
    smart_ptr<I_Value> MakeTarget() const;
    // The operand's value for the record in the target type, held by the node until
    // the next evaluation; none for NULL (the null flag is set either way).
    smart_ptr<I_Value> Converted(uint32_t recId);

    smart_ptr<ENode_TypeDef> mTarget;
    uint32_t mTargetType;
    // The value each evaluation converts into, made once.
    smart_ptr<I_Value> mConverted;
    // The database's format, not owned; null until prepared with a database.
    const DTFormat* mFormat = nullptr;
};

} // namespace qmx
