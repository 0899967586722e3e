// qmx::ENode_Func_String: the base of the function nodes whose value is a text.
// The result type is always string. A concrete class writes its value in both
// forms of str_val: into the caller's buffer (at most capacity - 1 units, then a
// zero unit; NULL writes the zero unit at the buffer's start and gives the start)
// and as a new String (none for NULL), cut to the leading characters the caller
// allows. The number forms read the buffer form's text: long_val from 30 units,
// llong_val and double_val from 50; a NULL text reads as 0.
//
// Length: the base follows its first argument (variable when that one is, else
// fixed at the first argument's maximum length); classes that build their value
// from several arguments answer otherwise.
//
// Locale: Preprocess takes the locale of the one localizable field that its
// arguments read; when none or several of them read one, there is none (the
// engine's default locale applies). The locale is borrowed from the field.
//
// Value: a concrete class either writes both str_val forms itself or builds its
// whole value in BuildValue; the base then writes that value in both forms, cut
// to the room the caller allows.
//
// Slot order: those of ENode_Func, with long_val, llong_val, double_val, both
// str_val forms, define_length, setup_length_type, Preprocess and SetResultType
// overridden; then BuildValue.
#pragma once

#include <cstdint>
#include <string>

#include "engine/expr/ENode_Func.h"

namespace qmx
{

class I_Locale;

class ENode_Func_String : public ENode_Func
{
public:
    using ENode_Func::ENode_Func;

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    // BuildValue's text cut to capacity - 1 units; a negative capacity does not cut,
    // a capacity of 0 writes nothing. A null buffer writes nothing and gives null.
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    // BuildValue's text cut to the limit (-1: whole); none for NULL.
    String* str_val(uint32_t recId, int32_t limit) override;
    // The first argument's maximum length for the record; 0 without arguments.
    int32_t define_length(uint32_t recId) override;
    void setup_length_type() override;
    // ENode_Func's preparation, then the choice of the locale. Gives none.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    void SetResultType() override;

    // The locale chosen by the last preparation; null for the default one.
    I_Locale* get_Locale() const { return mLocale; }

protected:
    // The value for the record into `value`; false for NULL. `limit` is the number
    // of leading characters the caller keeps (-1: all), which a class may pass on to
    // an argument whose leading characters alone make the leading ones of the value;
    // a longer value is cut by the caller. The base reads as NULL.
    virtual bool BuildValue(uint32_t recId, int32_t limit, std::u16string& value);

private:
    I_Locale* mLocale = nullptr; // borrowed from the field's localizable part
};

} // namespace qmx
