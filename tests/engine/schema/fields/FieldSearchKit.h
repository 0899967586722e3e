// What the field search tests share: a database double that makes the temporary
// index styles of string fields, and the members of a record set as text.
#pragma once

#include <string>
#include <vector>

#include "base/sets/Set.h"
#include "base/sets/SetIterator.h"
#include "engine/database/IndexStyle.h"
#include "tests/support/FakeDatabaseEx.h"

namespace qmx
{
namespace test
{

// CreateIndexStyle makes a real style of that name and keeps it, in call order.
class StyleDatabase : public FakeDatabaseEx
{
public:
    smart_ptr<I_IndexStyle> CreateIndexStyle(const String& name, bool temporary) override
    {
        const smart_ptr<IndexStyle> style(new IndexStyle(nullptr, name, temporary, 0));
        styles.push_back(style);
        return smart_ptr<I_IndexStyle>(style.get());
    }

    std::vector<smart_ptr<IndexStyle>> styles;
};

// "null", or the members in iteration order: "{1,3}".
inline std::string Ids(const smart_ptr<Set>& set)
{
    if (!set)
        return "null";
    std::string text = "{";
    const smart_ptr<SetIterator> it = set->get_Iterator();
    for (uint32_t id = it->FirstItem(); id != 0; id = it->NextItem())
        text += (text.size() > 1 ? "," : "") + std::to_string(id);
    return text + "}";
}

} // namespace test
} // namespace qmx
