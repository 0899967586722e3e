// qmx::Dumper_XML_Database: the XML dumper of a whole database. The document is
// "<?xml version="1.1"?>", "<Database>", the structure ("DatabaseDesc") and/or the
// data ("DatabaseData") written by the database's element handler, "</Database>".
// Loading: the root element "Database" (exactly so spelled) makes the database
// handler (qmx::Dumpable_XML_Database) given to LoadDump the active one and starts
// its load; any other handler, and everything outside the root, is passed over.
#pragma once

#include "engine/exchange/dump/Dumper_XML.h"

namespace qmx
{

class Dumper_XML_Database : public Dumper_XML
{
public:
    // A writer.
    Dumper_XML_Database(smart_ptr<I_FileIterator> file, EDumpData kind, bool formatted, OS_Type osType,
                        const String& encoding);
    // A loader.
    Dumper_XML_Database(smart_ptr<I_FileIterator> file, const String& encoding);

    void DoDump(smart_ptr<I_Dumpable> handler) override;
    void GetCallbacks(XmlCallbacks& callbacks) override;
    void DumpDTD() { WriteTypeDeclarations(true); }

    // 0 "Database", else -1.
    static int32_t ExtractToken(const UChar* name);

private:
    static void _XML_StartElementHandler(void* self, const UChar* name, const UChar** attributes);
};

} // namespace qmx
