#include "engine/exchange/ExchangeRegistry.h"

#include <utility>

#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/object/I_Table.h"
#include "engine/exchange/I_Exporter.h"
#include "engine/exchange/I_Importer.h"
#include "engine/storage/I_FileIterator.h"

namespace qmx
{

std::map<uint32_t, ExporterFactory> gExporterFactory;
std::map<uint32_t, ImporterFactory> gImporterFactory;

I_Exporter* CreateFixedTextExporter(smart_ptr<I_Table>, smart_ptr<I_FileIterator>,
                                    smart_ptr<const I_PropertyContainer>)
{
    return nullptr;
}

I_Exporter* CreateDBFExporter(smart_ptr<I_Table>, smart_ptr<I_FileIterator>, smart_ptr<const I_PropertyContainer>)
{
    return nullptr;
}

I_Importer* CreateFixedTextImporter(smart_ptr<I_Table>, smart_ptr<I_Location>, smart_ptr<const I_PropertyContainer>)
{
    return nullptr;
}

I_Importer* CreateDBFImporter(smart_ptr<I_Table>, smart_ptr<I_Location>, smart_ptr<const I_PropertyContainer>)
{
    return nullptr;
}

void RegisterStandardExporters()
{
    RegisterExporter(1, CreateFixedTextExporter);
    RegisterExporter(2, CreateDBFExporter);
}

void RegisterStandardImporters()
{
    RegisterImporter(1, CreateFixedTextImporter);
    RegisterImporter(2, CreateDBFImporter);
}

} // namespace qmx

using namespace qmx;

bool RegisterExporter(uint32_t kind, ExporterFactory factory)
{
    return gExporterFactory.emplace(kind, factory).second;
}

bool RegisterImporter(uint32_t kind, ImporterFactory factory)
{
    return gImporterFactory.emplace(kind, factory).second;
}

I_Exporter* CreateExporter(uint32_t kind, smart_ptr<I_Table> table, smart_ptr<I_FileIterator> iterator,
                           smart_ptr<const I_PropertyContainer> properties)
{
    const auto found = gExporterFactory.find(kind);
    if (found == gExporterFactory.end())
        return nullptr;
    return found->second(std::move(table), std::move(iterator), std::move(properties));
}

I_Importer* CreateImporter(uint32_t kind, smart_ptr<I_Location> location, smart_ptr<I_Table> table,
                           smart_ptr<const I_PropertyContainer> properties)
{
    const auto found = gImporterFactory.find(kind);
    if (found == gImporterFactory.end())
        return nullptr;
    return found->second(std::move(table), std::move(location), std::move(properties));
}
