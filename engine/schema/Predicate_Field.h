// qmx::Predicate_Field: a test of one value of a field (LIKE, regular expression,
// starts-with and the like), used by the searches that walk an index or a field's
// values instead of looking a value up.
#pragma once

namespace qmx
{

class I_Value;

class Predicate_Field
{
public:
    virtual ~Predicate_Field() = default;

    // Whether `value` satisfies the predicate.
    virtual bool operator()(const I_Value& value) const = 0;
};

} // namespace qmx
