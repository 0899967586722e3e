// The trimming nodes TRIM, LTRIM and RTRIM (text [, characters]), also the
// operators of codes 17, 18 and 19 of make_enode: display names "TRIM", "LTRIM"
// and "RTRIM", bounds 1 to 2.
//
// Trim set: the blank (U+0020), plus every character of the second argument when
// there is one and it is not NULL; a NULL second argument never makes the value
// NULL. LTRIM removes the leading run of trim-set characters, RTRIM the trailing
// run, TRIM both. Characters are UTF-16 units. The whole text is trimmed before
// the value is cut to the room the caller allows. A NULL text gives NULL.
//
// Slot order: those of ENode_Func_String, with BuildValue overridden.
#pragma once

#include "engine/expr/functions/ENode_Func_String.h"

namespace qmx
{

class ENode_Func_Trim final : public ENode_Func_String
{
public:
    ENode_Func_Trim();
    explicit ENode_Func_Trim(const smart_ptr<I_ENode>& text);
    ENode_Func_Trim(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& characters);

    // True when the unit equals one of the first `count` units of the set.
    static bool IsTrimmedSymbol(const UChar* set, int32_t count, UChar unit);

protected:
    bool BuildValue(uint32_t recId, int32_t limit, std::u16string& value) override;

private:
    void InitInfo();
};

class ENode_Func_LTrim final : public ENode_Func_String
{
public:
    ENode_Func_LTrim();
    explicit ENode_Func_LTrim(const smart_ptr<I_ENode>& text);
    ENode_Func_LTrim(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& characters);

protected:
    bool BuildValue(uint32_t recId, int32_t limit, std::u16string& value) override;

private:
    void InitInfo();
};

class ENode_Func_RTrim final : public ENode_Func_String
{
public:
    ENode_Func_RTrim();
    explicit ENode_Func_RTrim(const smart_ptr<I_ENode>& text);
    ENode_Func_RTrim(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& characters);

protected:
    bool BuildValue(uint32_t recId, int32_t limit, std::u16string& value) override;

private:
    void InitInfo();
};

} // namespace qmx
