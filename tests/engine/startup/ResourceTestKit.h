// Helpers of the start-up and message-resource tests: the shipped and fixture
// components folders, texts of table rows, and a scratch components folder.
#pragma once

#include <sys/stat.h>

#include <string>

#include "base/errors/ErrorMap.h"
#include "base/errors/ZsqlErrorMap.h"
#include "tests/base/io/IoTestSupport.h"

namespace qmx
{
namespace test
{

inline std::string ShippedComponents()
{
    return std::string(ZK_SOURCE_DIR) + "/components/";
}

inline std::string FixtureComponents()
{
    return std::string(ZK_SOURCE_DIR) + "/tests/engine/startup/fixtures/components/";
}

// The message of the row, "(null)" when it has none.
inline std::u16string MessageOf(const ErrorEntry* row)
{
    if (!row || !row->message)
        return u"(null)";
    return std::u16string(row->message);
}

inline std::u16string KernelMessage(uint32_t code)
{
    return MessageOf(FindErrorEntry(code));
}

inline std::u16string SqlMessage(uint32_t code)
{
    return MessageOf(zsql::FindErrorEntry(code));
}

inline uint32_t MessageCount()
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < GetErrorMapSize(); ++i)
        count += GetErrorMapEntry(i)->message ? 1 : 0;
    for (uint32_t i = 0; i < zsql::GetErrorMapSize(); ++i)
        count += zsql::GetErrorMapEntry(i)->message ? 1 : 0;
    return count;
}

// A components folder of its own with "zresources/english/" inside.
class ScratchComponents
{
public:
    ScratchComponents()
    {
        mkdir((mFolder / "zresources").c_str(), 0755);
        mkdir(English().c_str(), 0755);
    }
    std::string Root() const { return mFolder.path() + "/"; }
    std::string English() const { return mFolder.path() + "/zresources/english"; }
    void Write(const std::string& name, const std::string& bytes) const { WriteBytes(English() + "/" + name, bytes); }

private:
    TempFolder mFolder;
};

} // namespace test
} // namespace qmx
