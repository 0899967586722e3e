// qmx::I_Schema: the catalogue in which a database keeps the description of its
// schema objects, and qmx::SysItemKind, the vocabulary of its item and property kinds.
//
// Every property is kept as text; the numeric forms read and write its decimal text.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "base/text/UChar.h"

namespace qmx
{

class I_Encryptor;
class I_SchemaStorable;

// The position of a row in the catalogue's vocabulary; the numbers are stored in
// database files and never change. -1 names no row.
enum SysItemKind : int32_t
{
    kSysItem_None = -1,
    // Object kinds of the catalogue's items.
    kSysItem_Database = 0,
    kSysItem_Table = 1,
    kSysItem_Field = 3,
    kSysItem_Link = 4,
    kSysItem_Procedure = 9,
    kSysItem_Constraint = 12,
    kSysItem_Trigger = 14,
    kSysItem_View = 15,
    kSysItem_IndexStyle = 16,
    kSysItem_Property = 17,
    // The properties of the database.
    kSysItem_DbIsEncrypted = 35,
    kSysItem_DbEncryptedExample = 36,
    kSysItem_LocaleName = 39,
    kSysItem_StorageEncoding = 40,
    kSysItem_IOEncoding = 41,
    // One row per collation attribute, in the attributes' order (see get_SysItemKind).
    kSysItem_FrenchCollation = 42,
    kSysItem_AlternateHandling = 43,
    kSysItem_CaseFirst = 44,
    kSysItem_CaseLevel = 45,
    kSysItem_NormalizationMode = 46,
    kSysItem_Strength = 47,
    kSysItem_Hiragana = 48,
    kSysItem_NumericCollation = 49,
    // The properties of a table.
    kSysItem_TableName = 50,
    kSysItem_TableID = 51,
    kSysItem_TableStructure = 52,
    kSysItem_TableIsEncrypted = 53,
    kSysItem_TableEncryptedExample = 54,
    kSysItem_LastAutoID = 55,
    // The items of a field (catalogue codes -301 to -327).
    kSysItem_FieldName = 59,
    kSysItem_FieldType = 60,
    kSysItem_FieldID = 61,
    kSysItem_FieldIndex = 62,
    kSysItem_FieldIndexStyleID = 63,
    kSysItem_Nullable = 64,
    kSysItem_Indexed = 65,
    kSysItem_Unique = 66,
    kSysItem_CaseInsensitive = 67,
    kSysItem_ByWords = 68,
    kSysItem_Compressed = 69,
    kSysItem_AutoInc = 70,
    kSysItem_IsMethod = 71,
    kSysItem_MaxLength = 72,
    kSysItem_Segment = 73,
    kSysItem_Encoding = 74,
    kSysItem_MethodText = 75,
    kSysItem_Compression = 76,
    kSysItem_Quality = 77,
    kSysItem_MinValue = 78,
    kSysItem_MaxValue = 79,
    kSysItem_DefaultValue = 80,
    kSysItem_Constrain = 81,
    kSysItem_IsEncrypted = 82,
    kSysItem_EncryptedExample = 83,
    kSysItem_Precision = 84,
    kSysItem_Scale = 85,
    // The properties of a link.
    kSysItem_LinkName = 86,
    kSysItem_LinkID = 87,
    kSysItem_LinkType = 88,
    kSysItem_LeftField = 89,
    kSysItem_RightField = 90,
    kSysItem_LeftTable = 91,
    kSysItem_RightTable = 92,
    kSysItem_LeftType = 93,
    kSysItem_RightType = 94,
    kSysItem_StorageType = 95,
    kSysItem_LinkOwner = 96,
    kSysItem_DeletionControl = 97,
    kSysItem_UpdateControl = 98,
    kSysItem_ProcedureName = 111,
    kSysItem_ProcedureID = 112,
    kSysItem_ProcedureText = 113,
    // The properties of a constraint.
    kSysItem_ConstraintName = 121,
    kSysItem_ConstraintKind = 122,
    kSysItem_ConstraintLevel = 123,
    kSysItem_ConstrExpression = 124,
    kSysItem_ConstrFieldID = 125,
    // The properties of an index style.
    kSysItem_IndexStyleID = 126,
    kSysItem_IndexStyleName = 127,
    kSysItem_IgnoreLength = 128,
    kSysItem_IgnoreWords = 129,
    // The properties of a view.
    kSysItem_ViewID = 130,
    kSysItem_ViewName = 131,
    kSysItem_ViewText = 132,
    // The properties of a trigger.
    kSysItem_TriggerID = 133,
    kSysItem_TriggerIsEnable = 134,
    kSysItem_TriggerIsForEachRow = 135,
    kSysItem_TriggerName = 136,
    kSysItem_TriggeredTime = 137,
    kSysItem_TriggeredEvents = 138,
    kSysItem_TriggeringObjectType = 139,
    kSysItem_TriggeringObject = 140,
    kSysItem_TriggerText = 141
};

using ItemIdArray = ArrayOfSimples<uint32_t>;

class I_Schema : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Schema;

    // The stored text read as a signed decimal number; 0 when nothing is stored.
    // `found` (may be null) tells whether the object has that property.
    virtual int32_t GetPropertyAsLong(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found) = 0;
    // The stored text; empty when the object has no item yet or nothing is stored.
    virtual String GetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found) = 0;
    // Stores the number as its decimal text.
    virtual void SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, int32_t value) = 0;
    // Stores the zero-terminated text.
    virtual void SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const UChar* text) = 0;
    virtual void SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const String& text) = 0;
    // The item's text column, which holds texts too long for its value; empty when
    // nothing is stored there.
    virtual String GetPropertyText(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found) = 0;
    virtual void SetPropertyText(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const String& text) = 0;

    // The catalogue's life with its database: its system tables made, opened,
    // closed, written out.
    virtual void Create() = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void Flush() = 0;
    virtual uint64_t get_Size() const = 0;
    // The catalogue's own objects among the database's: 2 tables, 0 links, 5 indexes.
    virtual uint32_t get_SysTablesCount() const = 0;
    virtual uint32_t get_SysLinksCount() const = 0;
    virtual uint32_t get_SysIndexesCount() const = 0;
    // A new item of `kind` under the item `parentItem` (0: none); answers its id.
    virtual uint32_t CreateElement(smart_ptr<I_SchemaStorable> object, uint32_t parentItem, SysItemKind kind) = 0;
    // Removes the object's item with every item below it.
    virtual void DropElement(smart_ptr<I_SchemaStorable> object) = 0;
    // The ids of the items of `kind` directly under `item`, in item order; null while
    // the catalogue is closed, and may be null when there is none.
    virtual smart_ptr<ItemIdArray> FindSubItems(uint32_t item, SysItemKind kind) = 0;
    // A property of the item `item`, as GetProperty, GetPropertyAsLong and
    // GetPropertyText of objects.
    virtual String GetProperty(uint32_t item, SysItemKind kind, bool* found) = 0;
    virtual int32_t GetPropertyAsLong(uint32_t item, SysItemKind kind, bool* found) = 0;
    virtual String GetPropertyText(uint32_t item, SysItemKind kind, bool* found) = 0;
    // A text of any length as a long write leaves it: the property's value, or its
    // text column when the value is empty. Of the object, or of the item `item`.
    virtual String GetLongProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind);
    virtual String GetLongProperty(uint32_t item, SysItemKind kind);
    // False when the object surely has no property of the kinds from `first` to
    // `last`: then each of them would be read as not found. A catalogue that cannot
    // tell at once answers true.
    virtual bool HasAnyProperty(smart_ptr<I_SchemaStorable> object, SysItemKind first, SysItemKind last);
    // The structure ciphers the system tables' files go through, taken without
    // rewriting anything.
    virtual void KeepEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor,
                                          const smart_ptr<I_Encryptor>& decryptor) = 0;
    // The database reads its schema objects back between the two calls, and nothing
    // but this catalogue's own operations changes its items meanwhile: what it found
    // under an item may answer again. A catalogue that keeps nothing ignores them.
    virtual void BeginSchemaRead() {}
    virtual void EndSchemaRead() {}
};

} // namespace qmx
