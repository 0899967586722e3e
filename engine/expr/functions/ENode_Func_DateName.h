// Named parts of a date, each through an inner part node over the node's own first
// argument (one more reference to the same child), prepared with the node's format.
//
// ENode_Func_DayName ("DayName", 1 argument, text): the English name of the day of
//   the week ("Sunday" ... "Saturday"), from an inner WeekDay node.
// ENode_Func_MonthName ("MonthName", 1, text): the English name of the month
//   ("January" ... "December"), from an inner Month node. A month outside 1 .. 12
//   (a text that reads with month 13, a malformed encoded date) gives NULL.
// ENode_Func_DatePart ("DatePart"; date, unit word; integer): the part the word
//   names, in its number form.
// ENode_Func_DateName ("DateName"; date, unit word; text): the part in its name
//   form: the day or month name for "weekday" and "month", the decimal text of the
//   number for the other words.
//
// The date argument is checked as every date node checks it; the unit must be a
// string constant holding a unit word, else ERR_METHOD_WRONG_PARAM_VALUE (0x9050B)
// with the display name and "2". A NULL date gives NULL.
//
// Slot order: those of ENode_Func_DateTime; the text nodes override both str_val,
// Preprocess, SetResultType, InitSelf and ReplaceChild, DatePart long_val,
// Preprocess, SetResultType and ReplaceChild.
#pragma once

#include "engine/expr/functions/ENode_Func_DateTime.h"

namespace qmx
{

// The part node for the unit word over the date node, not prepared (the caller
// runs its InitSelf): kind 0 the name form, 1 the number form. None for a word
// that is not a unit word.
enum EKind : int32_t
{
    kKind_Name = 0,
    kKind_Number = 1
};
smart_ptr<ENode_Func_DateTime> DateTimeFactory(const String& word, EKind kind, const smart_ptr<I_ENode>& date);

// The text nodes over an inner node: the name tables, or the inner node's own text.
class ENode_Func_NamedPart : public ENode_Func_DateTime
{
public:
    using ENode_Func_DateTime::ENode_Func_DateTime;

    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    String* str_val(uint32_t recId, int32_t limit) override;
    void SetResultType() override;
    // The inner node reads a new date argument too (a join rebinds the arguments to
    // the fields of its result).
    void ReplaceChild(uint32_t index, const smart_ptr<I_ENode>& child) override;

protected:
    // The name of the inner node's value, or none for NULL or a number without a
    // name (the null flag is then set).
    virtual const char* NameOf(uint32_t recId);

    smart_ptr<ENode_Func_DateTime> mInner;
};

class ENode_Func_DayName final : public ENode_Func_NamedPart
{
public:
    ENode_Func_DayName();
    explicit ENode_Func_DayName(const smart_ptr<I_ENode>& date);

    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    void InitSelf(const DTFormat* format) override;
};

class ENode_Func_MonthName final : public ENode_Func_NamedPart
{
public:
    ENode_Func_MonthName();
    explicit ENode_Func_MonthName(const smart_ptr<I_ENode>& date);

    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    void InitSelf(const DTFormat* format) override;

protected:
    const char* NameOf(uint32_t recId) override;
};

class ENode_Func_DateName final : public ENode_Func_NamedPart
{
public:
    ENode_Func_DateName();
    ENode_Func_DateName(const smart_ptr<I_ENode>& date, const smart_ptr<I_ENode>& unit);

    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    String* str_val(uint32_t recId, int32_t limit) override;
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    void InitSelf(const DTFormat* format) override;
};

class ENode_Func_DatePart final : public ENode_Func_DateTime
{
public:
    ENode_Func_DatePart();
    ENode_Func_DatePart(const smart_ptr<I_ENode>& date, const smart_ptr<I_ENode>& unit);

    int32_t long_val(uint32_t recId) override;
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    void SetResultType() override;
    // As the named parts' ReplaceChild.
    void ReplaceChild(uint32_t index, const smart_ptr<I_ENode>& child) override;

private:
    smart_ptr<ENode_Func_DateTime> mInner;
};

} // namespace qmx
