// The list of field IDs that a link on several values keeps in its catalogue items
// ("LeftField", "RightField"), read back from arbitrary text against a table of three
// fields, as the database does when it opens a file.
//
// Input: the item's text, one byte per character. Refusals are xFieldError; an answer
// must hold fields of that table only, one per ID listed. Seeds: the lists the link
// writes for two and three pairs.
#include <string>

#include "base/errors/xException.h"
#include "base/io/I_Property.h"
#include "base/object/I_Field.h"
#include "base/text/String.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/links/Link_On_Values_N.h"
#include "engine/schema/tables/Table.h"
#include "tests/fuzz/FuzzHarness.h"
#include "tests/support/FakeDatabaseEx.h"

namespace
{

using qmx::smart_ptr;

void ReadFieldIDs(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    static const smart_ptr<qmx::test::FakeDatabaseEx> database(new qmx::test::FakeDatabaseEx());
    static const smart_ptr<qmx::Table> table = []
    {
        smart_ptr<qmx::Table> made(
            new qmx::Table(database.get(), qmx::String(u"T"), 7, qmx::kTblPermanent, qmx::kStorage_RAM, 1));
        made->get_Storage()->Create();
        for (const char16_t* name : {u"a", u"b", u"c"})
            made->CreateField(qmx::String(name), 8, 0, nullptr);
        return made;
    }();
    std::u16string text;
    for (size_t i = 0; i < size; ++i)
        text += static_cast<char16_t>(data[i]);
    try
    {
        const smart_ptr<qmx::FieldArray> fields =
            qmx::Link_On_Values_N::FieldsFromIDs(*table, qmx::String(text.c_str()));
        for (uint32_t i = 1; i <= fields->get_Count(); ++i)
            if (fields->get_ItemAt(i)->get_Table().get() != static_cast<qmx::I_Table*>(table.get()))
                qmx::fuzz::Finding("a field of another table was read back");
        if (fields->get_Count() > size / 2 + 1)
            qmx::fuzz::Finding("more fields than IDs listed");
    }
    catch (const qmx::xException&)
    {
    }
}

std::vector<qmx::fuzz::Bytes> Lists()
{
    const std::string lists[] = {"1,2", "3,1,2"};
    std::vector<qmx::fuzz::Bytes> seeds;
    for (const std::string& list : lists)
        seeds.emplace_back(list.begin(), list.end());
    return seeds;
}

} // namespace

ZK_FUZZ_HARNESS(link_field_ids, ReadFieldIDs, Lists)
