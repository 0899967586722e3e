// The hand-written members of ZSQL_TreeParser that read the intervals of event
// schedules.
#include <antlr/NoViableAltException.hpp>

#include "engine/sql/events/Node_Event.h"
#include "engine/sql/grammar/Compare2String.h"
#include "engine/sql/grammar/ZSQL_TreeParser.hpp"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrIntervalError = 0x65504; // ERR_INTERVAL_ERROR
constexpr uint32_t kMaxIntervalCount = 0xFFFF;

struct UnitWord
{
    const char* word;
    ETimeIntervalType unit;
};

constexpr UnitWord kUnitWords[] = {
    {"year", kInterval_Year}, {"month", kInterval_Month},   {"week", kInterval_Week},     {"day", kInterval_Day},
    {"hour", kInterval_Hour}, {"minute", kInterval_Minute}, {"second", kInterval_Second},
};

} // namespace

// The count is stored in 16 bits; a larger one would silently become another
// interval, so it is refused instead of cut.
uint16_t ZSQL_TreeParser::IntervalCount(const std::string& text)
{
    uint32_t count = 0;
    for (const char digit : text)
    {
        if (digit < '0' || digit > '9')
            break;
        count = count * 10 + static_cast<uint32_t>(digit - '0');
        if (count > kMaxIntervalCount)
            throw xScheduleError(kErrIntervalError, text.c_str());
    }
    return static_cast<uint16_t>(count);
}

ETimeIntervalType ZSQL_TreeParser::IntervalUnit(antlr::RefAST word)
{
    const std::string text = word->getText();
    for (const UnitWord& candidate : kUnitWords)
        if (Compare2String(text.c_str(), candidate.word))
            return candidate.unit;
    throw antlr::NoViableAltException(word);
}

} // namespace zsql
} // namespace qmx
