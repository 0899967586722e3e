// The registries of table exporters and importers: one factory per numeric format
// kind, first come first served. Filled at engine start-up, emptied at shut-down;
// unsynchronised, like the whole engine.
//
// Standard kinds: 0 delimited text (Exporter_Text, Importer_Text), 1 fixed-width
// text and 2 DBF, whose factories offer nothing (they answer null).
#pragma once

#include <cstdint>
#include <map>

#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Exporter;
class I_FileIterator;
class I_Importer;
class I_Location;
class I_PropertyContainer;
class I_Table;

// A factory returns a new object with reference count 0, or null.
using ExporterFactory = I_Exporter* (*)(smart_ptr<I_Table> table, smart_ptr<I_FileIterator> iterator,
                                        smart_ptr<const I_PropertyContainer> properties);
// The table is null for an analysis of the file.
using ImporterFactory = I_Importer* (*)(smart_ptr<I_Table> table, smart_ptr<I_Location> location,
                                        smart_ptr<const I_PropertyContainer> properties);

extern std::map<uint32_t, ExporterFactory> gExporterFactory;
extern std::map<uint32_t, ImporterFactory> gImporterFactory;

I_Exporter* CreateFixedTextExporter(smart_ptr<I_Table> table, smart_ptr<I_FileIterator> iterator,
                                    smart_ptr<const I_PropertyContainer> properties);
I_Exporter* CreateDBFExporter(smart_ptr<I_Table> table, smart_ptr<I_FileIterator> iterator,
                              smart_ptr<const I_PropertyContainer> properties);
I_Importer* CreateFixedTextImporter(smart_ptr<I_Table> table, smart_ptr<I_Location> location,
                                    smart_ptr<const I_PropertyContainer> properties);
I_Importer* CreateDBFImporter(smart_ptr<I_Table> table, smart_ptr<I_Location> location,
                              smart_ptr<const I_PropertyContainer> properties);

// The standard kinds, in ascending order.
void RegisterStandardExporters();
void RegisterStandardImporters();

} // namespace qmx

extern "C" {

// True when the kind was new and is now entered; false when it is taken, and then the
// registered factory stays.
bool RegisterExporter(uint32_t kind, qmx::ExporterFactory factory);
bool RegisterImporter(uint32_t kind, qmx::ImporterFactory factory);

// The registered factory's answer, or null for a kind without one.
qmx::I_Exporter* CreateExporter(uint32_t kind, qmx::smart_ptr<qmx::I_Table> table,
                                qmx::smart_ptr<qmx::I_FileIterator> iterator,
                                qmx::smart_ptr<const qmx::I_PropertyContainer> properties);
// Takes the location before the table; the factory gets (table, location, properties).
qmx::I_Importer* CreateImporter(uint32_t kind, qmx::smart_ptr<qmx::I_Location> location,
                                qmx::smart_ptr<qmx::I_Table> table,
                                qmx::smart_ptr<const qmx::I_PropertyContainer> properties);
}
