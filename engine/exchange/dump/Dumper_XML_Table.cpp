/*
 * Supplies the table-specific ends of the XML dumper and leaves the encoding, buffering and
 * parsing to the base class. Writing goes through DoDump, which checks the handler's type before
 * the base class writes the document around it. Loading starts with the callbacks set here, whose
 * start handler makes the table handler active at a description or data element.
 */
#include "engine/exchange/dump/Dumper_XML_Table.h"

#include "base/errors/xException.h"
#include "base/text/TextRoutines.h"
#include "engine/exchange/dump/Dumpable_XML_Table.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER

// A null name becomes the empty one, which the base class takes as UTF-16.
String EncodingName(const char* encoding)
{
    return encoding ? String(encoding) : String();
}

} // namespace

Dumper_XML_Table::Dumper_XML_Table(smart_ptr<I_FileIterator> file, EDumpData kind, bool formatted, OS_Type osType,
                                   const char* encoding)
    : Dumper_XML(std::move(file), kind, formatted, osType, EncodingName(encoding))
{
}

Dumper_XML_Table::Dumper_XML_Table(smart_ptr<I_FileIterator> file, const char* encoding)
    : Dumper_XML(std::move(file), EncodingName(encoding))
{
}

void Dumper_XML_Table::DoDump(smart_ptr<I_Dumpable> handler)
{
    // An empty handler fails this cast too, so it is refused like one of another type.
    if (!dynamic_cast<Dumpable_XML_Table*>(handler.get()))
        throw xInternalError(kErrInvalidParameter, "Dumper_XML_Table::DoDump");
    WriteDocument(handler, nullptr, "<BaseObject>", "</BaseObject>");
}

void Dumper_XML_Table::GetCallbacks(XmlCallbacks& callbacks)
{
    callbacks.start = &Dumper_XML_Table::_XML_StartElementHandler;
    callbacks.userData = this;
}

int32_t Dumper_XML_Table::ExtractToken(const UChar* name)
{
    // A quick test that spares other names the three comparisons. It lets a small "b" through, so
    // the spelling is decided by the comparisons alone.
    if (name[0] != u'B' && name[0] != u'b')
        return -1;
    if (pzu_strcmp_ua(name, "BaseObject") == 0)
        return 0;
    if (pzu_strcmp_ua(name, "BaseObjectDesc") == 0)
        return 1;
    if (pzu_strcmp_ua(name, "BaseObjectData") == 0)
        return 2;
    return -1;
}

// Each of the two elements pushes the table handler, which gives the events back at
// the element's end tag.
void Dumper_XML_Table::_XML_StartElementHandler(void* self, const UChar* name, const UChar**)
{
    // This cast fits the pointer that GetCallbacks stored as user data; both must name the same
    // class.
    Dumper_XML_Table* dumper = static_cast<Dumper_XML_Table*>(self);
    const int32_t token = ExtractToken(name);
    // The "BaseObject" wrapper, token 0, pushes nothing, so its child elements are still reported
    // to this callback.
    if (token != 1 && token != 2)
        return;
    if (Dumpable_XML_Table* handler = dynamic_cast<Dumpable_XML_Table*>(dumper->get_Dumpable().get()))
        dumper->SetCallbackHandler(handler);
}

} // namespace qmx
