// qmx::Predicate_Field: a test of one value of a field, built once from a search's
// arguments (a value, values, ranges, a pattern) and asked about every value that a
// scan of a field or of an index reads. Predicates are immutable after they are
// built and add no NULL handling of their own: a NULL value is compared as the
// value classes compare it (the scans may skip NULL values before the test).
//
// Reference counted (count 0 when made; a predicate on the stack is never counted);
// the interface table answers id 1 only. Slot order: those of I_Unknown, then
// operator().
#pragma once

#include "base/object/I_Unknown.h"

namespace qmx
{

class I_Value;

class Predicate_Field : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    Predicate_Field() = default;
    // A predicate may point into what it holds (a pattern's units): never copied.
    Predicate_Field(const Predicate_Field&) = delete;
    Predicate_Field& operator=(const Predicate_Field&) = delete;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Whether `value` qualifies.
    virtual bool operator()(const I_Value& value) const = 0;
};

} // namespace qmx
