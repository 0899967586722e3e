/*
 * Keeps two maps from a numeric format kind to a factory function, one for exporters and one for
 * importers. The Register functions fill them, and the Create functions look a kind up through
 * CallFactory and hand their arguments on to the factory found. Registration must come first, as a
 * kind not yet entered yields null. A caller can't tell that null from the one a factory returns
 * when it offers nothing.
 */
#include "engine/exchange/ExchangeRegistry.h"

#include <utility>

#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/object/I_Table.h"
#include "engine/exchange/Exporter_Text.h"
#include "engine/exchange/I_Exporter.h"
#include "engine/exchange/I_Importer.h"
#include "engine/exchange/Importer_Text.h"
#include "engine/storage/files/I_FileIterator.h"

namespace qmx
{

std::map<uint32_t, ExporterFactory> gExporterFactory;
std::map<uint32_t, ImporterFactory> gImporterFactory;

// Registering a factory that returns null still occupies its kind: once kind 1 is entered, a later
// RegisterExporter(1, ...) returns false and changes nothing.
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

// The results are ignored, so a kind entered before this call keeps its earlier factory, and
// calling this twice has no further effect.
void RegisterStandardExporters()
{
    RegisterExporter(0, CreateTextExporter);
    RegisterExporter(1, CreateFixedTextExporter);
    RegisterExporter(2, CreateDBFExporter);
}

void RegisterStandardImporters()
{
    RegisterImporter(0, CreateTextImporter);
    RegisterImporter(1, CreateFixedTextImporter);
    RegisterImporter(2, CreateDBFImporter);
}

namespace
{

// The registered factory's answer for the kind, or null.
template <class Factory, class... Arguments>
auto CallFactory(const std::map<uint32_t, Factory>& registry, uint32_t kind, Arguments&&... arguments)
    -> decltype(registry.begin()->second(std::forward<Arguments>(arguments)...))
{
    // A lookup with find leaves the registry as it is, so asking for an unknown kind never enters
    // an empty factory.
    const auto found = registry.find(kind);
    if (found == registry.end())
        return nullptr;
    // Forwarding lets the smart pointers move from the Create function's parameters into the
    // factory's without extra references being held here.
    return found->second(std::forward<Arguments>(arguments)...);
}

} // namespace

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
    return CallFactory(gExporterFactory, kind, std::move(table), std::move(iterator), std::move(properties));
}

I_Importer* CreateImporter(uint32_t kind, smart_ptr<I_Location> location, smart_ptr<I_Table> table,
                           smart_ptr<const I_PropertyContainer> properties)
{
    return CallFactory(gImporterFactory, kind, std::move(table), std::move(location), std::move(properties));
}
