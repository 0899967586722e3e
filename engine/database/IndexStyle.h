// qmx::IndexStyle: a named schema object of a database that carries the options of
// the indexes of string fields, and the two stored options themselves.
//
// Options are properties of the style's container (names compared ignoring case,
// the one added last wins):
//   "IgnoreLength" (long)    stored under kind 128: words of at most this many
//                            characters stay out of a word index; 0 or none: no limit
//   "IgnoreWords"  (string)  stored under kind 129: the words a word index leaves out
//   "bywords"      (boolean) never stored: the string index works by words
// The style itself is stored with its ID (kind 126) and its name (kind 127).
#pragma once

#include <cstdint>

#include "base/io/Property.h"
#include "base/io/PropertyContainer.h"
#include "base/object/ForeignPlugin.h"
#include "base/object/I_IndexStyle.h"
#include "base/text/String.h"
#include "engine/interfaces/I_Schema.h"
#include "engine/schema/I_SchemaStorable_Impl.h"

namespace qmx
{

class I_DatabaseEx;

class Prop_IgnoreLength : public PropertyLong
{
public:
    explicit Prop_IgnoreLength(int32_t length);
};

class Prop_IgnoreWords : public PropertyString
{
public:
    explicit Prop_IgnoreWords(const String& words);
};

// A schema object of kind "IndexStyle" under the database's item. Every change of the
// options goes to the schema at once, unless the style is temporary, has no schema,
// or (for additions) its database is being opened.
class IndexStyle : public I_IndexStyle, public I_SchemaStorable_Impl, public PropertyContainer, public ForeignPlugin_imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // The database is the schema parent (its I_SchemaStorable side, not counted: the
    // database owns its styles), whose schema and static flag the style takes; the
    // container starts empty.
    IndexStyle(I_DatabaseEx* database, const String& name, bool temporary, uint32_t id);

    const INTERFACE_ITEM* GetInterfaceTable() const;

    uint32_t get_ID() const override { return mID; }
    const String& get_Name() const override { return mName; }
    bool get_IsTemporary() const override { return mTemporary; }
    // Also stored under kind 127 when the style has a schema and is not temporary.
    void put_Name(const String& name) override;

    void Add(smart_ptr<I_Property> property) override;
    void Remove(smart_ptr<I_Property> property) override;
    void Remove(const UChar* name) override;
    void Remove(const String& name) override;
    void Clear() override;

    // A style has no child objects in the schema: always null.
    smart_ptr<I_SchemaStorable> CreateElementInstance(SysItemKind kind, uint32_t id) override;
    // The ID and the name, when the style has a schema and is not temporary; the
    // options are written by every option change instead.
    void WriteProperties() override;
    // The ID, and the options that are stored (a 0 length and an empty word list
    // add nothing); the name is read with the object. Nothing is written back.
    void ReadProperties() override;

private:
    // Both stored options: the container's values, or 0 and the empty text.
    void WriteContainerProperties();
    smart_ptr<I_SchemaStorable> Self() { return smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(this)); }

    uint32_t mID;
    String mName;
    bool mTemporary;
};

} // namespace qmx
