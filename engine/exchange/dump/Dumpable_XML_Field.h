// qmx::Dumpable_XML_Field: the element handler of one field. It writes the field's
// description ("FieldDesc") and one value of the current record ("f"), and while a
// dump is loaded receives the events of one "FieldDesc" element, collects the
// settings and creates the field in the table at its end tag.
//
// "FieldDesc" (attribute Name), children in this order, each under its condition:
//   Type (the type name), Indexed, Unique, Nullable (1/0), Identity (1, identity
//   fields only; its Method stays for loaders that do not read it, and a loader
//   that does makes the identity without it), IndexByWords (String,
//   VarChar, Text), Compressed (BLOB, Text, Picture), Target and DeletionControl
//   (ObjectPtr; an empty Target for none), MaxLength (type codes 19-22),
//   SegmentSize (BLOB, Text, Picture), Method (calculated fields), IndexStyleName
//   (a style that is not temporary), LocaleInfo (own settings only), then the
//   CustomProperty elements.
// "f" (attribute n, the field name), absent for NULL:
//   String, VarChar, Text   "<![CDATA[" escaped text "]]>"
//   Fixed Binary, VarBinary hexadecimal pairs, 16 to a line, each line ended by LF
//   BLOB, Picture           a line end, the same hexadecimal lines each opened by
//                           level + 1 TABs (none at level 0), the indentation
//   other types             the escaped text form
// Names and texts are escaped; texts XML cannot carry are refused (XmlText.h).
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/exchange/dump/Dumpable_XML.h"

namespace qmx
{

class I_Field;
class I_Localizable;
class I_Table;

class Dumpable_XML_Field : public Dumpable_XML
{
public:
    // A writer of the field's elements.
    explicit Dumpable_XML_Field(smart_ptr<I_Field> field);
    // A loader of a description of the field `name` of `table`.
    Dumpable_XML_Field(smart_ptr<I_Table> table, const String& name);
    ~Dumpable_XML_Field() override;

    // Nothing unless the dumper is the XML dumper.
    void DumpStructure(smart_ptr<I_Dumper> dumper) override;
    void DumpData(smart_ptr<I_Dumper> dumper) override;
    void GetCallbacks(XmlCallbacks& callbacks) override;

    // 1 "Type" ... 21 "CustomProperty", -1 for any other name.
    static int32_t ExtractToken(const UChar* name);
    // Creates the field from the loaded settings, or takes the table's field of that
    // name (whose settings are then left as they are); true when it made one. The
    // loaded locale settings reach a new field through its localizable side.
    bool CreateField();

    smart_ptr<I_Field> get_Field() const { return mField; }
    // "field "F" of table "T"", for error messages.
    String Describe() const;

private:
    static void OnStart(void* self, const UChar* name, const UChar** attributes);
    static void OnEnd(void* self, const UChar* name);
    static void OnText(void* self, const UChar* text, int32_t length);

    void ResetSettings();
    void ApplyLocaleSettings();
    void WriteValueText();

    // The token of the element whose start tag came last and whose end is not handled.
    static int32_t sToken;

    smart_ptr<I_Field> mField;
    I_Localizable* mLocalizable = nullptr;
    smart_ptr<I_Table> mTable;
    String mName;
    int32_t mType = 0;
    uint32_t mFlags = 0;
    int32_t mMaxLength = 0;
    String mTarget;
    int32_t mDeletionControl = 1;
    uint32_t mSegmentSize = 0;
    String mMethod;
    String mIndexStyleName;
    String mText;
    ArrayOfPtrs<String*> mPropertyNames;
    ArrayOfPtrs<String*> mPropertyValues;

    // Locale settings read before the field exists; applied once it is made.
    bool mHasLocaleName = false;
    String mLocaleName;
    bool mHasAttribute[3] = {false, false, false}; // Strength, CaseFirst, CaseLevel
    int32_t mAttribute[3] = {0, 0, 0};
    bool mHasIOEncoding = false;
    String mIOEncoding;
    bool mHasStorageEncoding = false;
    String mStorageEncoding;
};

} // namespace qmx
