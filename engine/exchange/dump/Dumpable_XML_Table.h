// qmx::Dumpable_XML_Table: the element handler of one table. It writes the table's
// description and records and, while a dump is loaded, reads them into the table.
//
// "BaseObjectDesc" (attributes Name, TableKind: "Permanent" for kind 0, "System" for
// 2, empty for any other): FieldCount, LocaleInfo (own settings only), the
// CustomProperty elements, one FieldDesc per field (calculated ones included).
// "BaseObjectData" (attribute Name): RecordCount, then per record a "Record" with
// its "f" elements: "RecID" first, then each field that is not calculated and not
// NULL (qmx::Dumpable_XML_Field gives the value forms).
//
// Loading: each FieldDesc goes to a field handler; a Record blanks the record
// buffer, its "f" elements fill the fields they name (names the table does not know
// are dropped) and its end tag adds the record: under its "RecID" in a table with an
// identity field, whose values are the ids (I_TableEx::AddRecordAt), else under the
// id the table picks. A String, VarChar or Text value is
// taken from its CDATA section as it stands, only the text around the section
// trimmed; other values are trimmed at both ends; both are then unescaped. An "f"
// element stands for a value that is not NULL: one without text gives an empty
// value (a NULL has no element).
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/exchange/dump/Dumpable_XML.h"
#include "engine/interfaces/I_TableEx.h"

namespace qmx
{

class Dumpable_XML_Field;
class I_FieldEx;
class I_Localizable;

class Dumpable_XML_Table : public Dumpable_XML
{
public:
    explicit Dumpable_XML_Table(smart_ptr<I_TableEx> table);
    ~Dumpable_XML_Table() override;

    // Nothing unless the dumper is the XML dumper.
    void DumpStructure(smart_ptr<I_Dumper> dumper) override;
    // A failure while the records are read or written switches forced reading off,
    // closes the element and travels on to the caller.
    void DumpData(smart_ptr<I_Dumper> dumper) override;
    void GetCallbacks(XmlCallbacks& callbacks) override;

    // 1 "BaseObjectDesc" ... 15 "CustomProperty", -1 for any other name.
    static int32_t ExtractToken(const UChar* name);

    // Before the records of a database load: the table's temporary key field, which
    // receives each record's former RecID, and a temporary pointer field for each
    // ObjectPtr field, which receives the former RecIDs it pointed to.
    void PrepareCorrection();
    // The text of one "f" element into the field named by its "n" attribute.
    void LoadValueToField();
    // The value text, trimmed and unescaped, into the field's value.
    void putValue(const smart_ptr<I_FieldEx>& field);

    smart_ptr<I_TableEx> get_Table() const { return mTable; }

private:
    static void OnStart(void* self, const UChar* name, const UChar** attributes);
    static void OnEnd(void* self, const UChar* name);
    static void OnText(void* self, const UChar* text, int32_t length);

    String Describe() const;
    void WriteRecords();
    void WriteRecord(const std::vector<smart_ptr<Dumpable_XML_Field>>& writers);
    void CloseElement(const char* name);
    // The collected value with the text outside its CDATA sections trimmed.
    String ValueText() const;
    void ClearText();

    static int32_t sToken;

    smart_ptr<I_TableEx> mTable;
    I_Localizable* mLocalizable = nullptr;
    String mValueName;
    String mText;
    // Where the content of the first CDATA section of the value begins and that of
    // the last ends in mText; -1 when there was none.
    int32_t mCDataBegin = -1;
    int32_t mCDataEnd = -1;
    smart_ptr<I_FieldEx> mKeyField;
    // The "RecID" of the record being read; 0 until its element is read.
    uint32_t mRecID = 0;
};

} // namespace qmx
