// The event tables as the host that runs scheduled events makes them: "sysdatabase"
// (one row per database, its name in lower case), "sysevent" (one row per event,
// its name unique) and the one-to-many link "Lnk_sysevent_sysdatabase" between
// them, in a SQL database on disk with a catalogue in memory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/sets/ArraySet.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "tests/engine/sql/frontend/SqlRunTestKit.h"
#include "tests/support/FakeLink.h"
#include "tests/support/MemorySchema.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace test
{

// A link of database rows to event rows, kept as (database row, event row) pairs in
// the order linked. Like the engine's links it refuses a pair linked twice (0x81518).
class EventLink : public FakeLink
{
public:
    EventLink() : FakeLink(u"Lnk_sysevent_sysdatabase") {}

    void LinkRecords(uint32_t* ids) override
    {
        const std::pair<uint32_t, uint32_t> pair(ids[0], ids[1]);
        if (std::find(mPairs.begin(), mPairs.end(), pair) != mPairs.end())
            throw xLinkError(0x81518);
        mPairs.push_back(pair);
    }
    // The event rows of a database row, in the order linked; null for none.
    smart_ptr<ArraySet> FindLinked(uint32_t recID, smart_ptr<const I_Table>, smart_ptr<const I_Table>,
                                   ERecursionDirection) const override
    {
        smart_ptr<ArraySet> found;
        for (const auto& pair : mPairs)
            if (pair.first == recID)
            {
                if (!found)
                    found = new ArraySet(8);
                found->Append(pair.second);
            }
        return found;
    }
    void Flush() override {}
    void Close() override {}
    void FlushLink(bool) override {}

    std::vector<std::pair<uint32_t, uint32_t>> mPairs;
};

class EventTablesTest : public SqlRunTest
{
protected:
    void SetUp() override
    {
        SqlRunTest::SetUp();
        mSchema = new MemorySchema(mDatabase.get());
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder.get_Path() + "/events.db").c_str())));
        mDatabase->Create();
        mDatabase->put_DateFormat(kYMD);
        mDatabase->put_DateSep(u'-');
        Run("CREATE TABLE sysdatabase ([name] VARCHAR(100) UNIQUE)");
        // Several of the column names are keywords, so all are delimited.
        Run("CREATE TABLE sysevent ([name] VARCHAR(100) UNIQUE, [enabled] BOOLEAN, [preserve_on_completion] BOOLEAN, "
            "[action] VARCHAR(1000), [comment] VARCHAR(200), [created] DATETIME, [modified] DATETIME, "
            "[last_executed] DATETIME, [execute_at] DATETIME, [interval_value] USHORT, [interval_unit] USHORT, "
            "[starts] DATETIME, [ends] DATETIME)");
        Run("INSERT INTO sysdatabase ([name]) VALUES ('other')");
        Run("INSERT INTO sysdatabase ([name]) VALUES ('sales')");
        mLink = new EventLink();
        if (mWithLink)
            mDatabase->AddLink(smart_ptr<I_Link>(mLink.get()));
    }

    void TearDown() override
    {
        mLink = nullptr;
        mDatabase = nullptr;
        mSchema = nullptr;
        SqlRunTest::TearDown();
    }

    uint32_t Run(const std::string& text)
    {
        return mDatabase->SqlExecute(String(text.c_str()), smart_ptr<zsql::ValueList>());
    }

    // The code of what the run threw, 0 when it ran; `params` the thrown texts.
    uint32_t CodeOf(const std::string& text, std::vector<std::string>* params = nullptr)
    {
        try
        {
            Run(text);
        }
        catch (const xException& e)
        {
            for (uint32_t i = 1; params && i <= 3; ++i)
                if (e.get_Param(i).length() > 0)
                    params->push_back(Narrow(e.get_Param(i)));
            return e.get_ErrorCode();
        }
        return 0;
    }

    smart_ptr<I_Table> Table(const char* name) const
    {
        const WarningsOff quiet;
        return mDatabase->get_Table(String(name));
    }

    // The value of the column in the event row of that name; null when there is none.
    smart_ptr<I_Value> EventValue(const std::string& event, const char* column) const
    {
        const smart_ptr<I_Table> events = Table("sysevent");
        for (bool more = events->FirstRecord(); more; more = events->NextRecord())
            if (Narrow(events->get_Field(String("name"))->get_Value()->get_String(-1)) == event)
                return events->get_Field(String(column))->get_Value();
        return nullptr;
    }

    // Cleared by a fixture whose database has no event link.
    bool mWithLink = true;
    ScratchFolder mFolder{"events"};
    smart_ptr<MemorySchema> mSchema;
    smart_ptr<EventLink> mLink;
};

} // namespace test
} // namespace qmx
