// qmx::Predicate_Field_RegEx_Value: the regular expression finds a match anywhere
// in the value's text (get_String(-1)). The pattern is compiled once, when the
// predicate is built, with no flags (case-sensitive, ICU's default syntax); a
// pattern that does not compile qualifies no value. A match that runs out of its
// time limit throws (RegEx::Is_Match), which ends the scan.
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/index/predicates/Predicate_Field.h"
#include "engine/schema/fields/RegEx.h"

namespace qmx
{

class Predicate_Field_RegEx_Value : public Predicate_Field
{
public:
    // A missing or NULL pattern is the empty pattern.
    explicit Predicate_Field_RegEx_Value(const smart_ptr<const I_Value>& pattern);
    bool operator()(const I_Value& value) const override;

private:
    RegEx mRegEx;
};

} // namespace qmx
