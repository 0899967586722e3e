// The document type declarations of Dumper_XML_Database::DumpDTD and
// Dumper_XML_Table::DumpDTD.
#include "engine/exchange/dump/Dumper_XML.h"

namespace qmx
{

namespace
{

// The two flags are filters read by WriteTypeDeclarations: with both false an entry goes into the
// database and the table form, with one true into that form alone. Setting both would keep the
// entry out of either.
struct ElementDeclaration
{
    const char* name;
    const char* content;
    const char* attributeType; // of the one attribute "Name", or null
    bool databaseOnly;
    bool tableOnly;
};

// Entries are written in this order, each name with its content model exactly as spelled here.
const ElementDeclaration kElements[] = {
    {"Database", "(DatabaseDesc, DatabaseData)", "ID", true, false},
    {"DatabaseDesc", "(DateFormat, DateSeparator, TimeSeparator, BaseObjectCount, BaseObjectDesc*)", nullptr, true,
     false},
    {"DatabaseData", "(BaseObjectData*)", nullptr, true, false},
    {"BaseObject", "(BaseObjectDesc, BaseObjectData)", nullptr, false, true},
    {"BaseObjectDesc", "(FieldCount, FieldDesc*)", "ID", false, false},
    {"FieldDesc",
     "(Type, Indexed, Unique, Nullable, Identity?, IndexByWords, Compressed, Target?, DeletionControl?, MaxLength?, "
     "Language?, SegmentSize?, Method?)",
     "ID", false, false},
};

const char* const kTextElements[] = {
    "Name",   "DateFormat",      "DateSeparator", "TimeSeparator", "BaseObjectCount", "FieldCount",
    "Type",   "Indexed",         "Unique",        "Nullable",      "Identity",        "IndexByWords",
    "Compressed", "Target",      "DeletionControl", "MaxLength",   "Language",        "SegmentSize",
    "Method"};

// Written last and in both forms. The loop over this table does not look at the two filter flags,
// so setting one here would change nothing.
const ElementDeclaration kDataElements[] = {
    {"BaseObjectData", "(RecordCount, IsPointedByObjectPTR, Record*)", "CDATA", false, false},
    {"RecordCount", "(#PCDATA)", nullptr, false, false},
    {"Record", "(Field*)", nullptr, false, false},
    {"Field", "(#PCDATA)", "CDATA", false, false},
};

// Appends the element's declaration and, when attributeType is not null, a list declaring the one
// required attribute "Name". "Record" therefore yields one declaration, and "Field" yields two.
void Declare(String& text, const ElementDeclaration& element)
{
    text += "<!ELEMENT ";
    text += element.name;
    text += " ";
    text += element.content;
    text += ">\n";
    if (!element.attributeType)
        return;
    text += "<!ATTLIST ";
    text += element.name;
    text += "\n\tName\t";
    text += element.attributeType;
    // Only "CDATA" gets a space before the tab that follows, while "ID" is followed by the tab
    // directly. The comparison goes through String because comparing the two char pointers would
    // compare addresses.
    if (String(element.attributeType) == "CDATA")
        text += " ";
    text += "\t#REQUIRED\n>\n";
}

} // namespace

void Dumper_XML::WriteTypeDeclarations(bool database)
{
    String text("<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\" ?>\n\n<!DOCTYPE ");
    text += database ? "Database" : "BaseObject";
    text += " [\n";
    // For a database this skips "BaseObject" and writes the other five entries. For a table it
    // skips the three database entries and writes "BaseObject", "BaseObjectDesc" and "FieldDesc".
    for (const ElementDeclaration& element : kElements)
        if ((!element.databaseOnly || database) && (!element.tableOnly || !database))
            Declare(text, element);
    for (const char* name : kTextElements)
        Declare(text, ElementDeclaration{name, "(#PCDATA)", nullptr, false, false});
    for (const ElementDeclaration& element : kDataElements)
        Declare(text, element);
    text += "]>\n\n\n";
    mBuffer = text;
    Flush();
}

} // namespace qmx
