// qmx::Dumpable_XML: the base of the element handlers of the XML dump (database,
// table, field, link). It holds the dumper that writes or reads its elements (not
// counted: the dumper outlives every use within one dump or load) and offers the
// writers every handler uses. They append to the dumper's output buffer and end
// with its Flush; values are written as they are given, so callers escape text
// taken from the database first (engine/exchange/dump/XmlText.h).
//
// Reading convention of the subclasses: a class-wide current token, a text
// accumulator per handler and a static ExtractToken that maps an element name to
// the class's token (exact names, letter case included; -1 for any other).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/exchange/dump/I_Dumpable.h"
#include "engine/exchange/dump/XmlCallbacks.h"

namespace qmx
{

class Dumper_XML;
class I_Localizable;
class I_SchemaStorable;

class Dumpable_XML : public I_Dumpable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    Dumpable_XML();
    ~Dumpable_XML() override;

    // 453 I_Dumpable.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    smart_ptr<I_Dumper> get_Dumper() const override;
    // This class's parser callbacks; the dumper gives them this handler as user data.
    virtual void GetCallbacks(XmlCallbacks& callbacks) = 0;

    Dumper_XML* get_DumperXML() const { return mDumper; }
    void put_Dumper(Dumper_XML* dumper) { mDumper = dumper; }

    // One leaf element on its own line: indentation, "<name>", the value, "</name>",
    // a line end; a number in decimal.
    void PrintElement(const char* name, uint32_t value);
    void PrintElement(const char* name, const String& value);

    // Writes the opening tag of a container element at construction and its closing
    // tag (indentation of the then current level, "</name>", a line end) at
    // destruction; the caller raises and lowers the level for the children. When
    // the scope is left by an exception the closing tag is still put into the
    // buffer, and nothing more is attempted.
    class StContainerTag
    {
    public:
        // "<name attribute="value">".
        StContainerTag(Dumper_XML& dumper, const char* name, const char* attribute, const String& value);
        // The eight-attribute form: values text, text, number, text, number, number,
        // number, number; the first and second attribute end their own lines, the
        // other six share the third, each line after the first indented twice.
        StContainerTag(Dumper_XML& dumper, const char* name, const char* n1, const String& v1, const char* n2,
                       const String& v2, const char* n3, int32_t v3, const char* n4, const String& v4, const char* n5,
                       int32_t v5, const char* n6, int32_t v6, const char* n7, int32_t v7, const char* n8, int32_t v8);
        ~StContainerTag() noexcept(false);
        StContainerTag(const StContainerTag&) = delete;
        StContainerTag& operator=(const StContainerTag&) = delete;

    private:
        Dumper_XML& mDumper;
        String mName;
        int mExceptionsAtStart;
    };

    // A "CustomProperty" element per custom property of the object, in container
    // order: the property's name as the one attribute's name, its text as the value.
    // Throws xInternalError ERR_INTERNAL_INVALID_PARAMETER (0x99513), naming the
    // property and `owner`, for a property whose name is not an XML name or whose
    // value cannot be carried, before anything of that property is written.
    void Element_CustomProperties(smart_ptr<I_SchemaStorable> object, const String& owner);
    // The loading side of one "CustomProperty" element: a new stored property of
    // that name and value, added to the object's properties and written into its
    // schema (when it has one).
    static void CustomProperties_Nandler(smart_ptr<I_SchemaStorable> object, String& name, String& value);

protected:
    struct ElementToken
    {
        int32_t token;
        const char* name;
    };
    // The token of the name in the table: only names beginning with the same letter
    // (either case) are compared, exactly and with case; -1 when none matches.
    template <size_t N> static int32_t FindToken(const UChar* name, const ElementToken (&tokens)[N])
    {
        return FindToken(name, tokens, N);
    }
    static int32_t FindToken(const UChar* name, const ElementToken* tokens, size_t count);

    // The "LocaleInfo" element: with `ownOnly` (a field or table with settings of its
    // own) only its own locale name, collation attributes and encodings; else (the
    // database) every one of them, an attribute without a collator as 4294967295.
    // The closing tag is also written when a step fails, before the exception
    // travels on.
    void Element_LocaleInfo(I_Localizable& localizable, const String& owner, bool ownOnly = true);
    // Takes the dumper as this handler's when it is the XML dumper; false otherwise.
    bool TakeDumper(const smart_ptr<I_Dumper>& dumper);

    Dumper_XML* mDumper = nullptr;
};

} // namespace qmx
