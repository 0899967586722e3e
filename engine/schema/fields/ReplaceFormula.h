// qmx::ReplaceFormula: every record of the walk gets one value (the bulk updates of
// tables, links and ObjectPtr fields, run by an ApplyFormula task).
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/schema/fields/Formula.h"

namespace qmx
{

class ReplaceFormula : public ModifyFormula
{
public:
    // Throws xInternalError ERR_INTERNAL_INVALID_PARAMETER (0x99513) without a value.
    explicit ReplaceFormula(const smart_ptr<const I_Value>& value);

    // The record's value takes the formula's (Assign, NULL included); true.
    bool DoFormula(uint32_t recId, I_Value& value) override;

private:
    smart_ptr<const I_Value> mValue;
};

} // namespace qmx
