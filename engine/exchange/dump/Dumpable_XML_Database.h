// qmx::Dumpable_XML_Database: the element handler of a whole database, the top-level
// handler of a database dump and of its loading.
//
// "DatabaseDesc" (attribute Name), in this order: DatabaseMode, DatabaseSegment,
// SchemaVersion, DateFormat, DateSeparator, TimeSeparator (the character itself,
// empty for 0), LocaleInfo (locale name, all eight collation attributes, the two
// encodings; only for a database with a localizable side), CustomProperty elements,
// IndexStyleCount and one IndexStyle {one leaf per Boolean, Long or String option}
// per style, BaseObjectCount and one BaseObjectDesc per permanent or system table,
// LinkCount and the LinkDesc elements, ViewCount and View {ViewName, ViewText},
// SToredProcedureCount (so spelled) and StoredProcedure {StoredProcedureName,
// StoredProcedureText}, TriggerCount and Trigger with eight attributes (TriggerName,
// TriggerText, ObjectType 1 table / 2 view, ObjectName, ForEachRow, IsEnabled,
// ActionTime, Events). "DatabaseData": BaseObjectData per table, then BinaryLinkData
// per link. Counts are written for the reader's eye and not read back.
//
// Loading into a database that is not open: the settings reach the database object
// first, the first table or link description creates the database (so do an index
// style, view, procedure or trigger that come before any table), the data section
// opens it (creates it when it has no files), and the end of "DatabaseData" creates
// it when nothing did. Loading into an open database skips the description and fills
// the existing tables and links of the dumped names. Triggers made by a load stay off
// for the session until the end of the data section switches every trigger back on.
//
// At the end of a load (FinalizeCorrection) every ObjectPtr value is translated into
// the record that its former record id became, every ObjectPtr field's join-column
// mark is cleared and every temporary field of the load is dropped, wherever in the
// table it stands. A handler that loaded and is released before the end of
// "DatabaseData" (a dump without data section) runs the correction and switches the
// triggers on then, when its database is open; a handler that only wrote a dump
// changes nothing.
//
// The current token and index style are class-wide: one load at a time.
#pragma once

#include <cstdint>

#include "base/object/I_Database.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/exchange/dump/Dumpable_XML.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_TableEx.h"

namespace qmx
{

class Database_imp;
class I_IndexStyle;
class I_Localizable;

class Dumpable_XML_Database : public Dumpable_XML
{
public:
    explicit Dumpable_XML_Database(smart_ptr<I_DatabaseEx> database);
    // See the header comment; errors of the correction are dropped here.
    ~Dumpable_XML_Database() override;

    // Nothing unless the dumper is the XML dumper.
    void DumpStructure(smart_ptr<I_Dumper> dumper) override;
    void DumpData(smart_ptr<I_Dumper> dumper) override;
    void GetCallbacks(XmlCallbacks& callbacks) override;

    // 1 "DatabaseDesc" ... 31 "CustomProperty", -1 for any other name (the counts
    // that are not read and the collation attributes that are not read back
    // included).
    static int32_t ExtractToken(const UChar* name);

    // The dumper made this handler the top-level one of a load: from now on the
    // correction is pending.
    void BeginLoad();
    bool get_CorrectionPending() const { return mCorrectionPending; }
    // The end of a load: the record ids of the ObjectPtr fields of every permanent
    // or system table corrected, the marks cleared, the temporary fields dropped.
    void FinalizeCorrection();
    // Each ObjectPtr field of the table that has a temporary pointer field gets the
    // new record ids (Clone_PTR_).
    void CorrectLinks(smart_ptr<I_TableEx> table);

private:
    static void _XML_StartElementHandler(void* self, const UChar* name, const UChar** attributes);
    static void _XML_EndElementHandler(void* self, const UChar* name);
    static void _XML_CharacterDataHandler(void* self, const UChar* text, int32_t length);

    String Describe() const;
    // Writing.
    void Element_Number(const char* name, int64_t value);
    void Element_Separator(const char* name, uint16_t separator);
    void Element_IndexStyle();
    void Element_BaseObjectsDesc();
    void Element_LinksDesc();
    void Element_ViewsDesc();
    void Element_StoredProceduresDesc();
    void Element_TriggersDesc();
    // An element without children whose two attributes hold texts.
    void EmptyContainer(const char* name, const char* n1, const String& v1, const char* n2, const String& v2);
    void CloseElement(const char* name);

    // Loading.
    void EnsureCreated();
    void EnsureOpen();
    void OnTableDesc(const UChar** attributes);
    void OnTableData(const UChar** attributes);
    void OnLinkDesc(const UChar** attributes);
    void OnLinkData(const UChar** attributes);
    void OnTrigger(const UChar** attributes);
    void OnIndexStyleOption(int32_t token);
    void OnEndOfData();

    static int32_t sToken;
    static I_IndexStyle* sCurrentIndexStyle;

    String mText;
    smart_ptr<I_DatabaseEx> mDatabase;
    smart_ptr<I_Database> mPublic;
    Database_imp* mEngine = nullptr;
    bool mCorrectionPending = false;
    I_Localizable* mLocalizable = nullptr;
};

} // namespace qmx
