// The case-mapping nodes over one text argument:
// - qmx::ENode_Func_Upper, qmx::ENode_Func_Lower: UPPER and LOWER, also the
//   operators of codes 15 and 16 of make_enode, display names "UPPER" and "LOWER":
//   the text mapped to upper (lower) case under the node's locale (the one of the
//   localizable field its argument reads), or the engine's default locale. The
//   value keeps the argument's length: a mapping that would lengthen it is cut.
// - qmx::ENode_Func_INITCAP: INITCAP, display name "INITCAP": the text title-cased
//   word by word (the first letter of each word title-cased, the others lower-
//   cased) under the node's locale, or the system locale, with a word-break
//   iterator opened at preparation. A title case longer than the letter lengthens
//   the value; a failure of the title-casing gives NULL.
// A NULL text gives NULL; mapping errors of UPPER and LOWER are ignored. Bounds 1
// to 1.
//
// Slot order: those of ENode_Func_String, with BuildValue overridden; INITCAP also
// overrides Preprocess.
#pragma once

#include <string>

#include "engine/expr/functions/ENode_Func_String.h"

struct UBreakIterator;

namespace qmx
{

class ENode_Func_Upper final : public ENode_Func_String
{
public:
    ENode_Func_Upper();
    explicit ENode_Func_Upper(const smart_ptr<I_ENode>& text);

protected:
    bool BuildValue(uint32_t recId, int32_t limit, std::u16string& value) override;

private:
    void InitInfo();
};

class ENode_Func_Lower final : public ENode_Func_String
{
public:
    ENode_Func_Lower();
    explicit ENode_Func_Lower(const smart_ptr<I_ENode>& text);

protected:
    bool BuildValue(uint32_t recId, int32_t limit, std::u16string& value) override;

private:
    void InitInfo();
};

class ENode_Func_INITCAP final : public ENode_Func_String
{
public:
    ENode_Func_INITCAP();
    explicit ENode_Func_INITCAP(const smart_ptr<I_ENode>& text);
    ~ENode_Func_INITCAP() override;
    ENode_Func_INITCAP(const ENode_Func_INITCAP&) = delete;
    ENode_Func_INITCAP& operator=(const ENode_Func_INITCAP&) = delete;

    // The base's preparation, then the locale name and a new word iterator for it
    // (the one of an earlier preparation is closed). Gives none.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    const char* get_LocaleName() const { return mLocaleName.c_str(); }

protected:
    bool BuildValue(uint32_t recId, int32_t limit, std::u16string& value) override;

private:
    void InitInfo();
    void CloseWordIterator();

    UBreakIterator* mWordIterator = nullptr;
    std::string mLocaleName;
};

} // namespace qmx
