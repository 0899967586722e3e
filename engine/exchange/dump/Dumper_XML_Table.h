// qmx::Dumper_XML_Table: the XML dumper of one table. The document is "<BaseObject>",
// the table's description ("BaseObjectDesc") and/or records ("BaseObjectData")
// written by its qmx::Dumpable_XML_Table, "</BaseObject>"; no XML declaration.
// Loading: every "BaseObjectDesc" and "BaseObjectData" element, wherever it stands,
// is read into the table handler given to LoadDump.
#pragma once

#include "engine/exchange/dump/Dumper_XML.h"

namespace qmx
{

class Dumper_XML_Table : public Dumper_XML
{
public:
    // A writer.
    Dumper_XML_Table(smart_ptr<I_FileIterator> file, EDumpData kind, bool formatted, OS_Type osType,
                     const char* encoding);
    // A loader.
    Dumper_XML_Table(smart_ptr<I_FileIterator> file, const char* encoding);

    // Throws xInternalError ERR_INTERNAL_INVALID_PARAMETER (0x99513)
    // "Dumper_XML_Table::DoDump", writing nothing, unless the handler is a
    // qmx::Dumpable_XML_Table.
    void DoDump(smart_ptr<I_Dumpable> handler) override;
    void GetCallbacks(XmlCallbacks& callbacks) override;
    void DumpDTD() { WriteTypeDeclarations(false); }

    // 0 "BaseObject", 1 "BaseObjectDesc", 2 "BaseObjectData", else -1.
    static int32_t ExtractToken(const UChar* name);

private:
    static void _XML_StartElementHandler(void* self, const UChar* name, const UChar** attributes);
};

} // namespace qmx
