// qmx::I_DatabaseObjects: what the engine's own database gives the schema objects that
// join it from below: new registered tables and links with the IDs it hands out, and
// its catalogue part as their parent. A database of another kind has none of it, so
// callers reach it with dynamic_cast and go without when it is null.
#pragma once

#include <cstdint>

#include "base/object/Enumerations.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"

namespace qmx
{

class I_Link;
class I_PropertyContainer;
class I_SchemaStorable;
class I_TableEx;

class I_DatabaseObjects
{
public:
    // CreateTable answered on the table's I_TableEx side.
    virtual smart_ptr<I_TableEx> CreateTableEx(const String& name, ETableKind kind, EStorageType storage,
                                               uint32_t storageKind) = 0;
    // A new registered table with an ID, without checks or files.
    virtual smart_ptr<I_TableEx> CreateTableInstance(const String& name, ETableKind kind, EStorageType storage,
                                                     uint32_t storageKind) = 0;
    // The ID the next table will get, not used up.
    virtual int32_t PeekNextTableID(bool temporary) const = 0;
    // A new link ID, used up: temporary (counting down) for a temporary link.
    virtual int32_t GetNextLinkID(bool temporary) = 0;
    // Appended to the link list unless it is there already.
    virtual void AddLink(const smart_ptr<I_Link>& link) = 0;
    // A link of the kind made, given an ID and (with `registerLink`) added; null when
    // the kind makes none.
    virtual smart_ptr<I_Link> CreateLinkInstance(const String& name, ELinkKind kind,
                                                 const smart_ptr<const I_PropertyContainer>& properties,
                                                 bool registerLink, bool temporary) = 0;
    virtual bool get_IsOpen() const = 0;
    // The database's catalogue part, parent of the schema parts of its objects.
    virtual I_SchemaStorable* get_SchemaPart() = 0;

protected:
    ~I_DatabaseObjects() = default;
};

} // namespace qmx
