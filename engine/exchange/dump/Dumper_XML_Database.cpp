#include "engine/exchange/dump/Dumper_XML_Database.h"

#include "base/text/TextRoutines.h"
#include "engine/exchange/dump/Dumpable_XML_Database.h"

namespace qmx
{

Dumper_XML_Database::Dumper_XML_Database(smart_ptr<I_FileIterator> file, EDumpData kind, bool formatted, OS_Type osType,
                                         const String& encoding)
    : Dumper_XML(std::move(file), kind, formatted, osType, encoding)
{
}

Dumper_XML_Database::Dumper_XML_Database(smart_ptr<I_FileIterator> file, const String& encoding)
    : Dumper_XML(std::move(file), encoding)
{
}

void Dumper_XML_Database::DoDump(smart_ptr<I_Dumpable> handler)
{
    WriteDocument(handler, "<?xml version=\"1.1\"?>", "<Database>", "</Database>");
}

void Dumper_XML_Database::GetCallbacks(XmlCallbacks& callbacks)
{
    callbacks.start = &Dumper_XML_Database::_XML_StartElementHandler;
    callbacks.userData = this;
}

int32_t Dumper_XML_Database::ExtractToken(const UChar* name)
{
    return pzu_strcmp_ua(name, "Database") == 0 ? 0 : -1;
}

// The database's handler is the top-level one: it is pushed without a reference of
// its own (the caller of LoadDump holds it) and pops itself at the end of its data.
void Dumper_XML_Database::_XML_StartElementHandler(void* self, const UChar* name, const UChar**)
{
    Dumper_XML_Database* dumper = static_cast<Dumper_XML_Database*>(self);
    if (ExtractToken(name) != 0)
        return;
    if (Dumpable_XML_Database* handler = dynamic_cast<Dumpable_XML_Database*>(dumper->get_Dumpable().get()))
    {
        handler->BeginLoad();
        dumper->SetCallbackHandler(handler);
    }
}

} // namespace qmx
