// Doubles of the schema catalogue for the localizable settings: a catalogue that
// keeps each property as text per object and kind, and a schema object that mixes
// in qmx::Localizable_Imp the way the database, its tables and their string fields
// do, counting its hooks.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "engine/interfaces/I_Schema.h"
#include "engine/interfaces/I_SchemaStorable.h"
#include "engine/schema/Localizable_Imp.h"
#include "tests/support/SchemaStubs.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

class FakeSchema : public SchemaStubs<I_Schema>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Schema, OffsetOf<I_Schema>(this)}, {0, 0}};
        return table;
    }

    int32_t GetPropertyAsLong(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found) override
    {
        return GetProperty(object, kind, found).parseInt();
    }
    String GetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found) override
    {
        const auto item = mItems.find({object.get(), kind});
        if (found)
            *found = item != mItems.end();
        return item != mItems.end() ? String(item->second.c_str()) : String();
    }
    void SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, int32_t value) override
    {
        SetProperty(object, kind, String().setInt(value));
    }
    void SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const UChar* text) override
    {
        mItems[{object.get(), kind}] = text ? std::u16string(text) : std::u16string();
    }
    void SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const String& text) override
    {
        SetProperty(object, kind, text.c_str());
    }
    // The localizable settings never reach the text column.
    String GetPropertyText(smart_ptr<I_SchemaStorable>, SysItemKind, bool* found) override
    {
        if (found)
            *found = false;
        return String();
    }
    void SetPropertyText(smart_ptr<I_SchemaStorable>, SysItemKind, const String&) override
    {
        UnexpectedCall("FakeSchema::SetPropertyText");
    }

    // The text stored for the object under the kind, "<none>" when nothing is.
    std::u16string Text(const I_SchemaStorable* object, int32_t kind) const
    {
        const auto item = mItems.find({object, kind});
        return item != mItems.end() ? item->second : u"<none>";
    }
    // The kinds stored for the object, in ascending order.
    std::u16string Kinds(const I_SchemaStorable* object) const
    {
        std::u16string kinds;
        for (const auto& item : mItems)
        {
            if (item.first.first == object)
            {
                for (char c : std::to_string(item.first.second) + " ")
                    kinds += char16_t(c);
            }
        }
        return kinds;
    }
    void Clear() { mItems.clear(); }
    // Gives `to` the properties stored for `from`, as when an object stored before is
    // read back by the new object of a reopened database.
    void CopyItems(const I_SchemaStorable* from, const I_SchemaStorable* to)
    {
        for (const auto& item : std::map<std::pair<const I_SchemaStorable*, int32_t>, std::u16string>(mItems))
        {
            if (item.first.first == from)
                mItems[{to, item.first.second}] = item.second;
        }
    }

private:
    std::map<std::pair<const I_SchemaStorable*, int32_t>, std::u16string> mItems;
};

// `schemaParent` is not counted: parents outlive their children. The root keeps the
// opening flag and the byte-order answer, the others ask their schema parent.
class FakeLocalizableObject : public Localizable_Imp, public I_SchemaStorable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    FakeLocalizableObject(bool root, bool leaf, FakeLocalizableObject* schemaParent, smart_ptr<I_Schema> schema)
        : Localizable_Imp(root, leaf), mSchemaParent(schemaParent), mSchema(std::move(schema))
    {
    }

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Localizable, OffsetOf<I_Localizable>(this)},
                                               {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                               {0, 0}};
        return table;
    }

    smart_ptr<I_Schema> get_Schema() const override { return mSchema; }
    bool get_DbOpening() const override { return mSchemaParent ? mSchemaParent->get_DbOpening() : mDbOpening; }
    bool get_IsStatic() const override { return mIsStatic; }
    uint32_t get_SchemaObjectID() const override { return 0; }
    bool get_NeedSwap() const override { return mSchemaParent ? mSchemaParent->get_NeedSwap() : mNeedSwap; }

    using Localizable_Imp::CopyParentSettings;
    using Localizable_Imp::InitCloned;
    using Localizable_Imp::ProcessProperties;
    using Localizable_Imp::ReadProperties;
    using Localizable_Imp::WriteProperties;

    void put_SchemaParent(FakeLocalizableObject* parent) { mSchemaParent = parent; }

    bool mDbOpening = false;
    bool mIsStatic = false;
    bool mNeedSwap = false;
    int32_t mLocaleHooks = 0;
    int32_t mStrengthHooks = 0;
    int32_t mStorageHooks = 0;

protected:
    void OnSetLocaleName() override { ++mLocaleHooks; }
    void OnSetStrength() override { ++mStrengthHooks; }
    void OnSetStorageEncoding() override { ++mStorageHooks; }

private:
    FakeLocalizableObject* mSchemaParent;
    smart_ptr<I_Schema> mSchema;
};

} // namespace test
} // namespace qmx
