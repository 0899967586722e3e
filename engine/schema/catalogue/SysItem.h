// qmx::SysItem: the system table "sysItem" of the schema catalogue, one record per
// schema object (its item) and one per stored property value of an object.
//
// Fields of "sysItem", in field-id order (the database's volume format):
//   "ItemDescrPtr"  4-byte RecID, indexed        the description record of the kind
//   "Value"         VarChar (20) of 504, nullable the value of a property item as
//                                                text; NULL for an object item
//   "TextValue"     Text (24), segments of 256,  a property text of 504 characters
//                   nullable                     or more; NULL otherwise
//   "ParentPtr"     4-byte RecID, indexed        the item of the owning object; 0 for
//                                                the database's item
// Deleting an item deletes every item below it. Of a property record at most one of
// "Value" and "TextValue" is not NULL: writing one column empties the other, so a
// reader that takes "Value" first never sees an older text there.
//
// Kinds here are kind codes of the vocabulary (SysItemDescription), ids are item
// RecIDs.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "base/text/UChar.h"
#include "engine/schema/fields/FldStorageMaster.h"

namespace qmx
{

class I_DatabaseObjects;
class I_Encryptor;
class Field_Imp;
class I_FieldEx;
class I_TableEx;
class I_Value;
class SysItemDescription;

class SysItem : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // The description first, then the table "sysItem" (system, default storage,
    // storage kind 1) among the database's tables, and the wrapper over both.
    static SysItem* CreateInstance(I_DatabaseObjects& owner);

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Both tables.
    virtual uint64_t get_Size() const;
    virtual void Create();
    virtual void Open();
    virtual void Close();
    virtual void Flush();

    // A new item of `kind` under `parent`; 0, adding nothing, when the vocabulary
    // has no such kind.
    uint32_t CreateElement(uint32_t parent, int32_t kind);
    // The item and every item below it; false when `id` is no record.
    bool DeleteElement(uint32_t id);
    // While on, the first question reads every item's parent, kind and "Value" in
    // one pass, and later questions are answered from what it read; an item added
    // through this object joins it, one deleted (with the items below it) makes the
    // next question read again, and a property written makes values be read from the
    // column again. The vocabulary notes where each kind's record is, in one pass
    // too. Only for a span in which nothing else changes either table: the database
    // reads its schema back so, asking each object for its properties one by one,
    // and every item it reads is under one of its objects. Off (the default, and after
    // Open or Close) every question searches the "ParentPtr" index and reads the
    // record's "Value".
    void put_KeepsSubItems(bool keep);

    // The items of `kind` directly under `parent`, in ascending order, into `ofKind`
    // (emptied first): a caller that asks many times keeps one vector's room.
    void FindSubItems(uint32_t parent, int32_t kind, std::vector<uint32_t>& ofKind) const;
    // The first property item of `kind` of the item `id`; 0 when there is none.
    uint32_t FindProperty(uint32_t id, int32_t kind) const;
    // Whether FindProperty finds an item for any of the `count` kinds, from one
    // look at the items under `id`.
    bool HasAnyProperty(uint32_t id, const int32_t* kinds, uint32_t count) const;

    // The "Value" ("TextValue") text of the property; found (may be null) tells
    // whether the property item exists. Empty when it does not.
    String GetProperty(uint32_t id, int32_t kind, bool* found) const;
    String GetPropertyText(uint32_t id, int32_t kind, bool* found) const;
    // The "Value" text of the property read as a number, as String::parseInt reads
    // GetProperty's answer (0 for none, NULL or no number).
    int32_t GetPropertyAsLong(uint32_t id, int32_t kind, bool* found) const;
    // The "Value" text of the property when it is not empty, else its "TextValue"
    // text: GetProperty, then GetPropertyText, from one look for the item.
    String GetLongProperty(uint32_t id, int32_t kind) const;
    // The text of a property record; empty for no record.
    String GetProperty(uint32_t recId) const;
    String GetPropertyText(uint32_t recId) const;

    // Stores the text (NULL for a null text) in "Value" ("TextValue") of the
    // property, made when the item has none, and empties the other column. Answers
    // the property's RecID; 0, writing nothing, for item 0.
    uint32_t SetProperty(uint32_t id, int32_t kind, const UChar* text);
    uint32_t SetProperty(uint32_t id, int32_t kind, int32_t value);
    uint32_t SetPropertyText(uint32_t id, int32_t kind, const UChar* text);

    void KeepEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor, const smart_ptr<I_Encryptor>& decryptor);
    void SetEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor, const smart_ptr<I_Encryptor>& decryptor);

    const smart_ptr<I_TableEx>& get_Table() const { return mTable; }
    SysItemDescription& get_Description() const { return *mDescription; }

private:
    SysItem(const smart_ptr<I_TableEx>& table, SysItemDescription* description);
    ~SysItem() override;

    // FindProperty, telling `found`; 0 as well for a property item whose record is
    // gone.
    uint32_t FoundProperty(uint32_t id, int32_t kind, bool* found) const;
    // The "Value" text of an existing record: its UTF-16 units (valid until the next
    // read) and their count, from the kept copies or else read into mValueRead; false
    // for NULL.
    bool ReadValueColumn(uint32_t recId, const UChar*& units, uint32_t& count) const;
    // Whether the "TextValue" of an existing record is not NULL: its column holds the
    // text's first segment, 0 for NULL, and is read alone.
    bool HasTextValue(uint32_t recId) const;
    // ReadValueColumn of a text that is not empty: false for NULL and for an empty
    // text.
    bool ReadValueText(uint32_t recId, const UChar*& units, uint32_t& count) const;
    // The "Value" text of an existing record; empty for NULL.
    String ValueTextOf(uint32_t recId) const;
    // The "TextValue" text of an existing record; empty for NULL.
    String LongTextOf(uint32_t recId) const;
    // The text into `column` of the property, the other text column NULL.
    uint32_t WriteProperty(uint32_t id, int32_t kind, I_FieldEx* column, I_FieldEx* other, const UChar* text);

    struct SubItem
    {
        uint32_t id;
        uint32_t description; // its "ItemDescrPtr"
    };
    using SubItems = std::vector<SubItem>;
    struct SubItemRange
    {
        const SubItem* first;
        const SubItem* last; // past the end
        const SubItem* begin() const { return first; }
        const SubItem* end() const { return last; }
        bool empty() const { return first == last; }
    };
    // The items whose "ParentPtr" is `parent`, in ascending RecID order, each with
    // its kind's record. An object has few (its properties and its children), so a
    // search by parent and a read of each one's kind is cheaper than a search by
    // kind, which gathers the items of that kind of the whole schema. The answer
    // holds until the next call or change.
    SubItemRange ItemsUnder(uint32_t parent) const;
    // The pass of a keeping span: every record's parent and kind.
    void KeepAllItems() const;
    // Item `id` of kind record `description` was just added under `parent`.
    void ItemAdded(uint32_t parent, uint32_t id, uint32_t description);
    // Forgets the kept items: items went from the table, or a pass begins.
    void ItemsChanged() const
    {
        mAllItemsKept = false;
        mKeptItems.clear();
        mKeptRunEnds.clear();
        mOtherItems.clear();
        mValuesKept = false;
    }
    // The vocabulary's record of the kind. While keeping, the vocabulary notes every
    // record once at the first question and answers from its notes (nothing else
    // changes it in the span); otherwise it is searched and checked.
    uint32_t DescriptionOf(int32_t kind) const;

    I_FieldEx* mItemDescrPtr;
    I_FieldEx* mValue;
    I_FieldEx* mTextValue;
    I_FieldEx* mParentPtr;
    // mValue's copying side; null for a field that has none.
    const Field_Imp* mValueCopies;
    smart_ptr<I_TableEx> mTable;
    smart_ptr<SysItemDescription> mDescription;
    // Values of the "ItemDescrPtr", "ParentPtr" and "Value" classes that single
    // columns are read into (ReadSlot): null until a first such read.
    mutable smart_ptr<I_Value> mDescriptionRead;
    mutable smart_ptr<I_Value> mParentRead;
    mutable smart_ptr<I_Value> mValueRead;
    // The "TextValue" column's reference (a segment number) is read into it.
    smart_ptr<I_Value> mTextReferenceRead;
    bool mKeepsSubItems = false;
    // While mKeepsSubItems, once the pass is made: the items the pass read, those of
    // each parent together in ascending RecID order; mKeptRunEnds[p] is where the
    // run of parent p ends and the run of p + 1 begins (parent 0's begins at 0), for
    // every parent up to the last RecID. Items under any other parent (a damaged
    // file's) and the items added in the span are in mOtherItems by parent.
    mutable bool mAllItemsKept = false;
    mutable SubItems mKeptItems;
    mutable std::vector<uint32_t> mKeptRunEnds;
    mutable std::unordered_map<uint32_t, SubItems> mOtherItems;
    // While mKeepsSubItems, once the pass is made and until a property is written:
    // the "Value" column of records mKeptValuesFrom on, as reading each would give it.
    mutable bool mValuesKept = false;
    mutable uint32_t mKeptValuesFrom = 0;
    mutable RecordCopies mKeptValues;
    // While mKeepsSubItems: the vocabulary has noted its records in this span.
    mutable bool mDescriptionsNoted = false;
    // The last answer of ItemsUnder that is not a kept run.
    mutable SubItems mFoundSubItems;
};

} // namespace qmx
