/*
 * Provides the element writers and the token lookup that the XML element handlers share. Output
 * goes through the Dumper_XML taken by TakeDumper or set by put_Dumper, so one of these has to
 * happen before a writer is called. Indentation follows the dumper's current level, which callers
 * raise and lower around child elements. Containers get their closing tag even when writing their
 * content fails, while the original exception still reaches the caller.
 */
#include "engine/exchange/dump/Dumpable_XML.h"

#include <exception>

#include "base/errors/xException.h"
#include "base/io/PropertyContainer.h"
#include "base/text/I_Localizable.h"
#include "base/text/TextRoutines.h"
#include "engine/exchange/dump/Dumper_XML.h"
#include "engine/exchange/dump/XmlText.h"
#include "engine/schema/I_SchemaStorable_Impl.h"
#include "engine/schema/Localizable_Imp.h"
#include "engine/schema/catalogue/StoredProperty.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER
constexpr const char* kCustomProperty = "CustomProperty";

// The closing quote belongs to the after argument: a quote and a space when more attributes
// follow, a quote and ">" when this one ends the tag.
void WriteAttribute(Dumper_XML& dumper, const char* name, const String& value, const char* after)
{
    dumper.Write(name);
    dumper.Write("=\"");
    dumper.Write(value);
    dumper.Write(after);
}

void WriteAttribute(Dumper_XML& dumper, const char* name, int32_t value, const char* after)
{
    dumper.Write(name);
    dumper.Write("=\"");
    dumper.WriteInt(value);
    dumper.Write(after);
}

// Indexed by the numeric value of UColAttribute, so the order here has to follow that enumeration
// and must not be rearranged.
const char* const kCollationAttributeNames[8] = {
    "FrenchCollation", "AlternateHandling",      "CaseFirst",       "CaseLevel", "NormalizationMode",
    "Strength",        "HiraganaQuaternaryMode", "NumericCollation"};

} // namespace

Dumpable_XML::Dumpable_XML() = default;

Dumpable_XML::~Dumpable_XML() = default;

const INTERFACE_ITEM* Dumpable_XML::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Dumpable, OffsetOf<I_Dumpable>(this)}, {0, 0}};
    return table;
}

smart_ptr<I_Dumper> Dumpable_XML::get_Dumper() const
{
    return smart_ptr<I_Dumper>(mDumper);
}

int32_t Dumpable_XML::FindToken(const UChar* name, const ElementToken* tokens, size_t count)
{
    // The first letters are compared as a cheap test before the full comparison. Only A to Z are
    // folded, by adding 32, so "view" gets past this test against "View" and is left to
    // pzu_strcmp_ua to decide.
    const auto lower = [](UChar unit) { return unit >= u'A' && unit <= u'Z' ? UChar(unit + 32) : unit; };
    for (size_t i = 0; i < count; ++i)
        if (lower(name[0]) == lower(static_cast<UChar>(tokens[i].name[0])) && pzu_strcmp_ua(name, tokens[i].name) == 0)
            return tokens[i].token;
    return -1;
}

bool Dumpable_XML::TakeDumper(const smart_ptr<I_Dumper>& dumper)
{
    // On a failed cast mDumper keeps its former value, so callers have to stop when false comes
    // back.
    Dumper_XML* xml = dynamic_cast<Dumper_XML*>(dumper.get());
    if (!xml)
        return false;
    mDumper = xml;
    return true;
}

void Dumpable_XML::PrintElement(const char* name, uint32_t value)
{
    String text;
    text.addUInt(value);
    PrintElement(name, text);
}

void Dumpable_XML::PrintElement(const char* name, const String& value)
{
    mDumper->WriteIndent();
    mDumper->Write("<");
    mDumper->Write(name);
    mDumper->Write(">");
    mDumper->Write(value);
    mDumper->Write("</");
    mDumper->Write(name);
    mDumper->Write(">");
    mDumper->WriteNewLine(1);
    mDumper->Flush();
}

// The number of exceptions in flight is recorded for the destructor. Comparing counts, instead of
// testing for any exception, stays correct when a tag is created during the unwinding of another
// exception.
Dumpable_XML::StContainerTag::StContainerTag(Dumper_XML& dumper, const char* name, const char* attribute,
                                             const String& value)
    : mDumper(dumper), mName(name), mExceptionsAtStart(std::uncaught_exceptions())
{
    mDumper.WriteIndent();
    mDumper.Write("<");
    mDumper.Write(name);
    mDumper.Write(" ");
    WriteAttribute(mDumper, attribute, value, "\">");
    mDumper.WriteNewLine(1);
    mDumper.Flush();
}

Dumpable_XML::StContainerTag::StContainerTag(Dumper_XML& dumper, const char* name, const char* n1, const String& v1,
                                             const char* n2, const String& v2, const char* n3, int32_t v3,
                                             const char* n4, const String& v4, const char* n5, int32_t v5,
                                             const char* n6, int32_t v6, const char* n7, int32_t v7, const char* n8,
                                             int32_t v8)
    : mDumper(dumper), mName(name), mExceptionsAtStart(std::uncaught_exceptions())
{
    mDumper.WriteIndent();
    mDumper.Write("<");
    mDumper.Write(name);
    mDumper.Write(" ");
    // Each line break is written after the closing quote and a space, so the break falls between
    // attributes and never inside a value.
    WriteAttribute(mDumper, n1, v1, "\" ");
    mDumper.WriteNewLine(1);
    mDumper.WriteIndent();
    mDumper.WriteIndent();
    WriteAttribute(mDumper, n2, v2, "\" ");
    mDumper.WriteNewLine(1);
    mDumper.WriteIndent();
    mDumper.WriteIndent();
    WriteAttribute(mDumper, n3, v3, "\" ");
    WriteAttribute(mDumper, n4, v4, "\" ");
    WriteAttribute(mDumper, n5, v5, "\" ");
    WriteAttribute(mDumper, n6, v6, "\" ");
    WriteAttribute(mDumper, n7, v7, "\" ");
    WriteAttribute(mDumper, n8, v8, "\">");
    mDumper.WriteNewLine(1);
    mDumper.Flush();
}

// Destructors are noexcept by default, and a Flush that throws would then end the program;
// noexcept(false) lets a write error reach the caller. The caller has to lower the level before
// the scope ends, or the closing tag is indented like the children.
Dumpable_XML::StContainerTag::~StContainerTag() noexcept(false)
{
    mDumper.WriteIndent();
    mDumper.Write("</");
    mDumper.Write(mName);
    mDumper.Write(">");
    mDumper.WriteNewLine(1);
    // While an exception travels the file is not touched again: the dump has failed.
    if (std::uncaught_exceptions() == mExceptionsAtStart)
        mDumper.Flush();
}

// Only the entries inside CollationAttributes are raised a level; the locale name and the
// encodings are written at the indentation of LocaleInfo itself.
void Dumpable_XML::Element_LocaleInfo(I_Localizable& localizable, const String& owner, bool ownOnly)
{
    mDumper->WriteIndent();
    mDumper->Write("<LocaleInfo>");
    mDumper->WriteNewLine(1);
    mDumper->Flush();
    try
    {
        if (!ownOnly || localizable.get_HasOwnLocale())
        {
            const char* locale = localizable.get_LocaleName();
            PrintElement("LocaleName", XmlElementText(String(locale ? locale : ""), owner));
        }
        if (!ownOnly || HasDumpedCollationAttributes(localizable))
        {
            mDumper->WriteIndent();
            mDumper->Write("<CollationAttributes>");
            mDumper->WriteNewLine(1);
            mDumper->Flush();
            mDumper->LevelInc();
            for (int32_t i = 0; i < kColAttr_Count; ++i)
            {
                const UColAttribute attribute = static_cast<UColAttribute>(i);
                // The array index doubles as the attribute's number, so name and value come from
                // the same position. The cast to unsigned turns a value of -1 into 4294967295 in
                // the output.
                if (!ownOnly || IsDumpedCollationAttribute(localizable, attribute))
                    PrintElement(kCollationAttributeNames[i],
                                 static_cast<uint32_t>(localizable.get_CollationAttribute(attribute)));
            }
            mDumper->LevelDec();
            mDumper->WriteIndent();
            mDumper->Write("</CollationAttributes>");
            mDumper->WriteNewLine(1);
            mDumper->Flush();
        }
        if (!ownOnly || localizable.get_HasOwnIOConverter())
            PrintElement("IOEncoding", XmlElementText(localizable.get_IOEncoding(), owner));
        if (!ownOnly || localizable.get_HasOwnStorageConverter())
            PrintElement("StorageEncoding", XmlElementText(localizable.get_StorageEncoding(), owner));
    }
    catch (...)
    {
        mDumper->WriteIndent();
        mDumper->Write("</LocaleInfo>");
        mDumper->WriteNewLine(1);
        try
        {
            // A second failure in this flush is swallowed, so that the rethrow below passes on the
            // exception that started the cleanup.
            mDumper->Flush();
        }
        catch (...)
        {
            // The first failure is the one reported.
        }
        throw;
    }
    mDumper->WriteIndent();
    mDumper->Write("</LocaleInfo>");
    mDumper->WriteNewLine(1);
    mDumper->Flush();
}

void Dumpable_XML::Element_CustomProperties(smart_ptr<I_SchemaStorable> object, const String& owner)
{
    // An object that is not an I_SchemaStorable_Impl, or that has no property container, writes
    // nothing and raises no error.
    const I_SchemaStorable_Impl* storable = dynamic_cast<const I_SchemaStorable_Impl*>(object.get());
    const smart_ptr<PropertyContainer> properties = storable ? storable->GetProperties() : nullptr;
    if (!properties)
        return;
    const uint32_t count = properties->get_Count();
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_Property> property = properties->get_Property(i);
        if (!property)
            continue;
        // This text names the culprit in error messages, for example: database "Sales", custom
        // property "color". It serves both the name check and the conversion of the value.
        String what(owner);
        what += ", custom property \"";
        what += property->get_Name();
        what += "\"";
        // The property's name becomes an attribute name, and XML has no way to escape characters
        // there, so an unsuitable name has to be refused.
        if (!IsXmlName(property->get_Name()))
        {
            what += ": the name is not an XML name";
            throw xInternalError(kErrInvalidParameter, what.c_str());
        }
        // The conversion can throw, so it is done before the opening tag is begun.
        const String value = XmlAttributeValue(property->get_String(), what);
        mDumper->WriteIndent();
        mDumper->Write("<");
        mDumper->Write(kCustomProperty);
        mDumper->Write(" ");
        mDumper->Write(property->get_Name());
        mDumper->Write("=\"");
        mDumper->Write(value);
        mDumper->Write("\">");
        mDumper->WriteNewLine(1);
        mDumper->Flush();
        mDumper->WriteIndent();
        mDumper->Write("</");
        mDumper->Write(kCustomProperty);
        mDumper->Write(">");
        mDumper->WriteNewLine(1);
        mDumper->Flush();
    }
}

void Dumpable_XML::CustomProperties_Nandler(smart_ptr<I_SchemaStorable> object, String& name, String& value)
{
    I_SchemaStorable_Impl* storable = dynamic_cast<I_SchemaStorable_Impl*>(object.get());
    const smart_ptr<PropertyContainer> properties = storable ? storable->GetProperties() : nullptr;
    if (!properties || name.isEmpty())
        return;
    const smart_ptr<StoredProperty> property(new StoredProperty(name));
    // The property joins the container before its value and parent are set. WriteToSchema comes
    // last because it needs the name, value and parent in place.
    properties->Add(smart_ptr<I_Property>(property.get()));
    property->put_String(value);
    property->put_ParentObject(storable);
    property->WriteToSchema(false);
}

} // namespace qmx
