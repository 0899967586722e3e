/*
 * Checks the two process-wide maps that lead from a kind number to the function creating its
 * exporter or importer. Stub factories are registered under spare kinds and leave their traces in
 * globals, which the tests read after calling CreateExporter or CreateImporter. The fixture
 * empties both maps around each test, so a test sees only the kinds it registers itself. The rules
 * covered are which standard kinds exist, that the first registration of a kind wins, and how
 * arguments are handed on.
 */
#include "engine/exchange/ExchangeRegistry.h"

#include <gtest/gtest.h>

#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/object/I_Table.h"
#include "engine/exchange/Exporter_Text.h"
#include "engine/exchange/I_Exporter.h"
#include "engine/exchange/I_Importer.h"
#include "engine/exchange/Importer_Text.h"
#include "engine/storage/files/I_FileIterator.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

// The factories are free functions with no object to keep state in, so they report through
// globals.
int gExporterCalls = 0;
// Kept only to compare addresses; neither pointer owns its object or is followed.
I_Table* gImporterTable = nullptr;
I_Location* gImporterLocation = nullptr;

I_Exporter* CountingExporter(smart_ptr<I_Table>, smart_ptr<I_FileIterator>, smart_ptr<const I_PropertyContainer>)
{
    ++gExporterCalls;
    return nullptr;
}

// Running this at all fails the test, which shows a replaced registration even though both stubs
// return null.
I_Exporter* OtherExporter(smart_ptr<I_Table>, smart_ptr<I_FileIterator>, smart_ptr<const I_PropertyContainer>)
{
    ADD_FAILURE() << "a second registration must not replace the first";
    return nullptr;
}

I_Importer* RecordingImporter(smart_ptr<I_Table> table, smart_ptr<I_Location> location,
                              smart_ptr<const I_PropertyContainer>)
{
    gImporterTable = table.get();
    gImporterLocation = location.get();
    return nullptr;
}

class ExchangeRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        // Clearing before the test matters as well as after it: a kind left by an earlier test
        // would make a first registration return false.
        gExporterFactory.clear();
        gImporterFactory.clear();
    }
    void TearDown() override
    {
        gExporterFactory.clear();
        gImporterFactory.clear();
    }
};

TEST_F(ExchangeRegistryTest, StandardKindsAreTextAndTwoThatOfferNothing)
{
    RegisterStandardExporters();
    RegisterStandardImporters();
    for (uint32_t kind : {1u, 2u})
    {
        // The count tells a registered kind that creates nothing from an unknown one, since both
        // give a null result.
        EXPECT_EQ(1u, gExporterFactory.count(kind));
        EXPECT_EQ(1u, gImporterFactory.count(kind));
        EXPECT_EQ(nullptr, CreateExporter(kind, nullptr, nullptr, nullptr));
        EXPECT_EQ(nullptr, CreateImporter(kind, nullptr, nullptr, nullptr));
    }
    // Compared by function address, so no text exporter is built from null arguments.
    EXPECT_EQ(CreateTextExporter, gExporterFactory.at(0)) << "kind 0 is delimited text";
    EXPECT_EQ(CreateTextImporter, gImporterFactory.at(0));
    EXPECT_EQ(nullptr, CreateExporter(7, nullptr, nullptr, nullptr)) << "not registered";
    EXPECT_EQ(nullptr, CreateImporter(7, nullptr, nullptr, nullptr));
}

TEST_F(ExchangeRegistryTest, FirstRegistrationOfAKindStays)
{
    // The counter outlives a test, so it is reset before the call is counted.
    gExporterCalls = 0;
    EXPECT_TRUE(RegisterExporter(5, CountingExporter));
    EXPECT_FALSE(RegisterExporter(5, OtherExporter));
    CreateExporter(5, nullptr, nullptr, nullptr);
    EXPECT_EQ(1, gExporterCalls);
    RegisterStandardExporters();
    // The standard set has just taken kind 1, so its entry is protected in the same way as kind 5.
    EXPECT_FALSE(RegisterExporter(1, OtherExporter));
}

// CreateImporter takes the location first and hands the factory the table first.
TEST_F(ExchangeRegistryTest, ImporterArgumentsReachTheFactoryInItsOrder)
{
    ASSERT_TRUE(RegisterImporter(5, RecordingImporter));
    // The kind alone decides: even the same function is refused a second time.
    EXPECT_FALSE(RegisterImporter(5, RecordingImporter));
    I_Location* const location = CreateDiskLocation("/tmp/in.txt");
    // Holds the location through the comparison below, which uses the raw pointer.
    smart_ptr<I_Location> held(location);
    CreateImporter(5, held, nullptr, nullptr);
    EXPECT_EQ(location, gImporterLocation);
    EXPECT_EQ(nullptr, gImporterTable);
}

} // namespace
} // namespace qmx
