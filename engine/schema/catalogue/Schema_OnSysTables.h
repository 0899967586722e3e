// qmx::Schema_OnSysTables: the schema catalogue of a database over its two system
// tables "sysItemDescription" (the vocabulary) and "sysItem" (the items and their
// property values). Objects reach it only through qmx::I_Schema.
//
// Open flag: false from construction until Create or Open, false again after Close.
// While it is false property writes are skipped and FindSubItems gives null;
// property reads still read. On a read-only database writes are skipped and no item
// is made.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/smart_ptr.h"
#include "engine/interfaces/I_Schema.h"

namespace qmx
{

class I_DatabaseObjects;
class SysItem;

class Schema_OnSysTables : public I_Schema
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Makes the two system tables and their fields (no files yet).
    explicit Schema_OnSysTables(I_DatabaseObjects& owner);
    ~Schema_OnSysTables() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    bool get_IsReadOnly() const;
    bool get_IsOpen() const { return mIsOpen; }
    SysItem& get_SysItem() const { return *mSysItem; }

    // ---- I_Schema ----
    int32_t GetPropertyAsLong(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found) override;
    String GetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found) override;
    void SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, int32_t value) override;
    void SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const UChar* text) override;
    void SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const String& text) override;
    String GetPropertyText(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found) override;
    void SetPropertyText(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const String& text) override;
    // A text into the long-text column of the property.
    void SetPropertyText(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const UChar* text);
    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;
    uint64_t get_Size() const override;
    uint32_t get_SysTablesCount() const override { return 2; }
    uint32_t get_SysLinksCount() const override { return 0; }
    uint32_t get_SysIndexesCount() const override { return 5; }
    // 0, adding nothing, on a read-only database or for a kind the vocabulary of the
    // file lacks.
    uint32_t CreateElement(smart_ptr<I_SchemaStorable> object, uint32_t parentItem, SysItemKind kind) override;
    // The object's item with everything below it; the object's ID becomes 0. Nothing
    // for an object without an item.
    void DropElement(smart_ptr<I_SchemaStorable> object) override;
    // In ascending item order; null while the catalogue is closed or when there is
    // none.
    smart_ptr<ItemIdArray> FindSubItems(uint32_t item, SysItemKind kind) override;
    String GetProperty(uint32_t item, SysItemKind kind, bool* found) override;
    int32_t GetPropertyAsLong(uint32_t item, SysItemKind kind, bool* found) override;
    String GetPropertyText(uint32_t item, SysItemKind kind, bool* found) override;
    String GetLongProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind) override;
    String GetLongProperty(uint32_t item, SysItemKind kind) override;
    // Whether the object's item has a property item of a kind in the range; false
    // for an object without an item.
    bool HasAnyProperty(smart_ptr<I_SchemaStorable> object, SysItemKind first, SysItemKind last) override;
    void KeepEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor,
                                  const smart_ptr<I_Encryptor>& decryptor) override;
    // The items found under an item are kept in between (SysItem::put_KeepsSubItems).
    void BeginSchemaRead() override;
    void EndSchemaRead() override;
    // The pair applied to both tables.
    void SetEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor, const smart_ptr<I_Encryptor>& decryptor);

    // The kind code of a vocabulary row; 0 (no row of any file) for a position
    // outside the vocabulary.
    static int32_t KindCode(SysItemKind kind);

private:
    bool get_IsWritable() const { return mIsOpen && !get_IsReadOnly(); }

    bool mIsOpen = false;
    smart_ptr<SysItem> mSysItem;
    // FindSubItems' last answer: reading a schema asks for the children of each
    // object, and their room is kept from one question to the next.
    std::vector<uint32_t> mFoundItems;
};

} // namespace qmx
