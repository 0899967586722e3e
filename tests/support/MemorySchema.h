// A catalogue double for the database object: it keeps its items (id, parent item,
// kind, properties as text) in a process-wide store under the database's
// description-file path, so that a database object opened later at the same place
// reads what an earlier one wrote or what a test planted. Like the catalogue over
// system tables it makes its two system tables ("sysItemDescription", "sysItem",
// table kind 2) in the database's table list when it is attached, reports 2 system
// tables, 0 system links and 0 system indexes, and counts its Create, Open, Close
// and Flush calls. Encryption pairs are only kept.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/database/Database_imp.h"
#include "engine/interfaces/I_Schema.h"

namespace qmx
{
namespace test
{

class MemorySchema : public I_Schema
{
    QMX_IMPLEMENT_UNKNOWN

public:
    struct Item
    {
        uint32_t id;
        uint32_t parent;
        int32_t kind;
        std::map<int32_t, std::u16string> properties;
    };

    // Attaches itself as the database's catalogue (before FinishConstruction) and
    // makes the two system tables. `database` is not counted: it owns the catalogue.
    explicit MemorySchema(Database_imp* database);

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Plants an item with its properties under `parent` in the database's current
    // store; answers its id.
    uint32_t AddItem(uint32_t parent, SysItemKind kind, const std::map<int32_t, std::u16string>& properties);
    // The items stored for the database's location.
    const std::vector<Item>& Items() const;
    // Forgets every store.
    static void ForgetAll();

    int32_t mCreates = 0;
    int32_t mOpens = 0;
    int32_t mCloses = 0;
    int32_t mFlushes = 0;
    smart_ptr<I_Encryptor> mEncryptor;

    int32_t GetPropertyAsLong(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found) override;
    String GetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found) override;
    void SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, int32_t value) override;
    void SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const UChar* text) override;
    void SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const String& text) override;
    String GetPropertyText(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found) override;
    void SetPropertyText(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const String& text) override;
    void Create() override;
    void Open() override { ++mOpens; }
    void Close() override { ++mCloses; }
    void Flush() override { ++mFlushes; }
    uint64_t get_Size() const override { return 0; }
    uint32_t get_SysTablesCount() const override { return 2; }
    uint32_t get_SysLinksCount() const override { return 0; }
    uint32_t get_SysIndexesCount() const override { return 0; }
    uint32_t CreateElement(smart_ptr<I_SchemaStorable> object, uint32_t parentItem, SysItemKind kind) override;
    void DropElement(smart_ptr<I_SchemaStorable> object) override;
    smart_ptr<ItemIdArray> FindSubItems(uint32_t item, SysItemKind kind) override;
    String GetProperty(uint32_t item, SysItemKind kind, bool* found) override;
    int32_t GetPropertyAsLong(uint32_t item, SysItemKind kind, bool* found) override;
    String GetPropertyText(uint32_t item, SysItemKind kind, bool* found) override;
    void KeepEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor, const smart_ptr<I_Encryptor>&) override
    {
        mEncryptor = encryptor;
    }

    struct Store
    {
        std::vector<Item> items;
        uint32_t lastId = 0;
    };

private:
    Store& CurrentStore() const;
    Item* Find(uint32_t id) const;
    static uint32_t IdOf(const smart_ptr<I_SchemaStorable>& object);

    Database_imp* mDatabase;
};

} // namespace test
} // namespace qmx
