// qmx::Link_On_Values: a link on key values (a foreign key): the records of the
// referring table are linked to the records of the referred table whose key field
// holds the same value as their pointer field. The engine tells such a link from the
// other kinds by its dynamic type (AsLinkOnValues).
#pragma once

#include "base/object/I_Link.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Field;

class Link_On_Values : public I_Link
{
public:
    // The field of the referring table that holds the key value.
    virtual smart_ptr<I_Field> get_PTRField() const = 0;
};

// The link as a value link, or null when it is of another kind (not counted).
inline const Link_On_Values* AsLinkOnValues(const I_Link* link)
{
    return dynamic_cast<const Link_On_Values*>(link);
}

} // namespace qmx
