// qmx::I_OneValueLink: a link on the values of one key field and one pointer field, as
// layers below the links see it. Links of other kinds, the links on several columns
// among them, do not have it.
#pragma once

#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Field;

class I_OneValueLink
{
public:
    // The field of the pointer table whose values point at the key records.
    virtual smart_ptr<I_Field> get_PTRField() const = 0;

protected:
    ~I_OneValueLink() = default;
};

} // namespace qmx
