// qmx::Dumpable_XML_Link: the element handler of one link. It writes the link's
// description and, for a binary link, its pairs of linked records; while a dump is
// loaded it creates the link from its description, or links the pairs.
//
// "LinkDesc" (attribute Name): Kind, Name, OnDelete, OnUpdate, then by the kind
//   0 (ObjectPtr)  Ptr {Table, Field}: the field that is the link
//   2 (binary)     Left {Table, Type}, Right {Table, Type}: tables and side kinds
//   3 (on values)  Key {Table, Field}, Ptr {Table, Field}
// and the CustomProperty elements. A link on values over several field pairs has no
// form here: it is not written, and a warning names it, so that the rest of the dump
// still loads. Other kinds write the common part only and load as no link.
// "BinaryLinkData" (attribute Name): one "pair" element per linked pair, l the record
// of the first table, r that of the second; written only when something is linked.
//
// Loading a description creates a binary link or a link on values through the
// database's CreateLink (registered, not temporary); the description of an ObjectPtr
// field's link names and configures the link that the field already is. A rule that
// the description lacks is Restrict. Loading pairs translates both record ids through
// the temporary key fields of the two tables (ConvertRecIDs_; a table without one
// keeps the id) and links the records.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "base/object/I_Table.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/exchange/dump/Dumpable_XML.h"
#include "engine/interfaces/I_FieldEx.h"

namespace qmx
{

class Dumpable_XML_Link : public Dumpable_XML
{
public:
    // Writing the link, or loading its pairs: the link's first and second tables are
    // the left and right tables.
    explicit Dumpable_XML_Link(smart_ptr<I_Link> link);
    // Loading the description of the link of that name into the database.
    Dumpable_XML_Link(smart_ptr<I_Database> database, const String& name);
    ~Dumpable_XML_Link() override;

    // Nothing unless the dumper is the XML dumper.
    void DumpStructure(smart_ptr<I_Dumper> dumper) override;
    void DumpData(smart_ptr<I_Dumper> dumper) override;
    void GetCallbacks(XmlCallbacks& callbacks) override;

    // 1 "LinkDesc" ... 15 "CustomProperty", -1 for any other name.
    static int32_t ExtractToken(const UChar* name);

    // Before the pairs are read: the temporary key fields of the left and right
    // tables (null for a table that has none).
    void PrepareCorrections();
    // The pair of former record ids, translated, linked.
    void LoadValuesToLink(uint32_t left, uint32_t right);

    smart_ptr<I_Link> get_Link() const { return mLink; }

private:
    static void OnStart(void* self, const UChar* name, const UChar** attributes);
    static void OnEnd(void* self, const UChar* name);
    static void OnText(void* self, const UChar* text, int32_t length);

    String Describe() const;
    void PrintContainer(const char* name, const char* table, const String& tableName, const char* second,
                        const String& secondValue);
    void CloseElement(const char* name);
    void WritePairs(I_Link2& link, const String& owner);
    // The end of "LinkDesc": the link created or configured, its custom properties.
    void MakeLink();
    void OnTableText();
    void OnFieldText();

    static int32_t sToken;

    smart_ptr<I_Link> mLink;
    smart_ptr<I_Database> mDatabase;
    String mName;
    int32_t mKind = -1;
    int32_t mOnUpdate = kOnUpdate_Restrict;
    int32_t mOnDelete = kOnDelete_Restrict;
    bool mHasOnUpdate = false;
    bool mHasOnDelete = false;
    smart_ptr<I_Table> mKeyTable;
    smart_ptr<I_Field> mKeyField;
    smart_ptr<I_Table> mPtrTable;
    smart_ptr<I_Field> mPtrField;
    smart_ptr<I_Table> mLeftTable;
    smart_ptr<I_Table> mRightTable;
    smart_ptr<I_FieldEx> mLeftKeyField;
    smart_ptr<I_FieldEx> mRightKeyField;
    uint16_t mLeftType = 0xFFFF;
    uint16_t mRightType = 0xFFFF;
    String mText;
    int32_t mContext = 0;
    std::vector<std::pair<String, String>> mCustomProperties;
};

} // namespace qmx
