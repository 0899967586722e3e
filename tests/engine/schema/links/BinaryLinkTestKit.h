// The world of the binary link tests: a database whose storage has a data volume
// (1) and a temporary volume (4) on disk files of a scratch folder, three tables of
// ten records that apply their links on deletion, and the failures of a call as
// code, class and texts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/schema/links/Binary_Link_11.h"
#include "engine/storage/files/I_LogicalFile.h"
#include "engine/storage/files/LogicalFile_Imp.h"
#include "tests/engine/storage/VolumeTestKit.h"
#include "tests/support/FakeDatabaseStorage.h"
#include "tests/support/LinkRuleTable.h"
#include "tests/support/LinkTestTables.h"

namespace qmx
{
namespace test
{

// The failure of a call: its code, the area of its class and its three texts.
struct Failure
{
    uint32_t code = 0;
    std::string area; // "link", "table", "internal", "insufficient", "other"
    std::vector<std::string> params;

    bool operator==(const Failure& other) const
    {
        return code == other.code && area == other.area && params == other.params;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Failure& failure)
{
    out << std::hex << "0x" << failure.code << std::dec << " " << failure.area;
    for (const std::string& param : failure.params)
        out << " \"" << param << "\"";
    return out;
}

inline Failure FailureOf(const std::function<void()>& action)
{
    Failure failure;
    try
    {
        action();
    }
    catch (const xException& e)
    {
        failure.code = e.get_ErrorCode();
        failure.area = dynamic_cast<const xLinkError*>(&e)           ? "link"
                       : dynamic_cast<const xTableError*>(&e)        ? "table"
                       : dynamic_cast<const xInternalError*>(&e)     ? "internal"
                       : dynamic_cast<const xInsufficientError*>(&e) ? "insufficient"
                                                                     : "other";
        for (uint32_t i = 1; i <= 3; ++i)
        {
            const String param = e.get_Param(i);
            if (param.length() > 0)
                failure.params.push_back(Utf8(param));
        }
    }
    return failure;
}

// The members in stored order; "null" stands apart from an empty set.
inline std::string Members(const smart_ptr<Set>& set)
{
    if (!set)
        return "null";
    std::string text = "{";
    const smart_ptr<SetIterator> walk = set->get_Iterator();
    for (uint32_t id = walk->FirstItem(); id != 0; id = walk->NextItem())
        text += (text.size() > 1 ? "," : "") + std::to_string(id);
    return text + "}";
}

class BinaryLinkFixture : public VolumeFixture
{
protected:
    static constexpr int32_t kLinkID = 7;

    void SetUp() override
    {
        VolumeFixture::SetUp();
        internal::RegisterStandardValues();
        mDatabase = new LinkTestDatabase();
        mStorage = new FakeDatabaseStorage();
        mDatabase->put_Storage(mStorage);
        // Fresh volume files each time, for tests that set the world up again.
        ++mRound;
        mStorage->volumes[1] = NewVolume(PathOf(("data" + std::to_string(mRound)).c_str()));
        mStorage->volumes[4] = NewVolume(PathOf(("tmp" + std::to_string(mRound)).c_str()));
        mLeft = AddTable(u"Persons", 1);
        mRight = AddTable(u"Phones", 2);
        mOther = AddTable(u"Cars", 3);
    }

    void TearDown() override
    {
        for (const smart_ptr<Binary_Link_11>& link : mLinks)
            link->Close();
        mLinks.clear();
        mLeft = mRight = mOther = nullptr;
        mDatabase = nullptr;
        for (smart_ptr<I_Volume>& volume : mStorage->volumes)
            if (volume)
                volume->Close();
        mStorage = nullptr;
        VolumeFixture::TearDown();
    }

    smart_ptr<LinkRuleTable> AddTable(const UChar* name, int32_t id, uint32_t records = 10)
    {
        smart_ptr<LinkRuleTable> table(new LinkRuleTable(name, id, records, mDatabase));
        mDatabase->AddTable(table);
        return table;
    }

    // A new one-to-one link "Owns" of ID 7, not yet created.
    smart_ptr<Binary_Link_11> NewLink(EOnDeletion rule = kOnDelete_SetNull, EStorageType storage = kStorage_Default,
                                      bool temporary = false, LinkRuleTable* left = nullptr,
                                      LinkRuleTable* right = nullptr, uint16_t leftType = 1, uint16_t rightType = 1)
    {
        smart_ptr<Binary_Link_11> link(new Binary_Link_11(
            mDatabase, kLinkID, String(u"Owns"), smart_ptr<I_Table>(left ? left : mLeft.get()),
            smart_ptr<I_Table>(right ? right : mRight.get()), leftType, rightType, rule, storage, temporary));
        mLinks.push_back(link);
        return link;
    }

    smart_ptr<Binary_Link_11> MakeLink(EOnDeletion rule = kOnDelete_SetNull, EStorageType storage = kStorage_Default,
                                       bool temporary = false, LinkRuleTable* left = nullptr,
                                       LinkRuleTable* right = nullptr)
    {
        smart_ptr<Binary_Link_11> link = NewLink(rule, storage, temporary, left, right);
        link->Create();
        return link;
    }

    static uint64_t LinkFile(uint16_t role) { return EmbName(4, kLinkID, role); }

    bool ExistsIn(uint16_t slot, uint64_t name) const
    {
        return mStorage->volumes[slot]->MakeEmbeddedFile(name)->get_Exists();
    }

    // The unsigned 32-bit cell of a stored column file, read as the link reads it.
    uint32_t StoredCell(uint16_t slot, uint64_t name, uint64_t position) const
    {
        const smart_ptr<I_LogicalFile> column(new LogicalFile_Imp(mStorage->volumes[slot]->MakeEmbeddedFile(name), 1));
        column->Open();
        column->put_Pos(position);
        const uint32_t cell = column->Read_ulong();
        column->Close();
        return cell;
    }

    smart_ptr<LinkTestDatabase> mDatabase;
    smart_ptr<FakeDatabaseStorage> mStorage;
    smart_ptr<LinkRuleTable> mLeft;
    smart_ptr<LinkRuleTable> mRight;
    smart_ptr<LinkRuleTable> mOther;
    std::vector<smart_ptr<Binary_Link_11>> mLinks;
    uint32_t mRound = 0;
};

} // namespace test
} // namespace qmx
