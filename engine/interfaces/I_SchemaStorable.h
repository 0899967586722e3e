// qmx::I_SchemaStorable: an object that the database describes in its schema
// catalogue (the database itself, its tables, fields and the other schema objects).
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "engine/interfaces/I_Schema.h"

namespace qmx
{

class I_SchemaStorable_Impl;

class I_SchemaStorable : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_SchemaStorable;

    // The catalogue the object is stored in, counted; null when it has none.
    virtual smart_ptr<I_Schema> get_Schema() const = 0;
    // True while the object's database reads its schema during opening: an object
    // with a schema parent asks it, the root keeps the flag.
    virtual bool get_DbOpening() const = 0;
    // True for objects the host declared on the database before opening it.
    virtual bool get_IsStatic() const = 0;
    // The object's item in the catalogue; 0 while it has none.
    virtual uint32_t get_SchemaObjectID() const = 0;
    // The object as the engine's schema object, which keeps its catalogue item and
    // reads and writes it; null for an object of another kind. Asked where a cast
    // would search the object's whole class tree.
    virtual I_SchemaStorable_Impl* get_StorablePart() { return nullptr; }
};

} // namespace qmx
