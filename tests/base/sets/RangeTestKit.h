// Ranges written as text for the range tests: "[1, 5)" is the range of Long values
// from 1 included to 5 excluded, "-inf" and "+inf" are open ends. Results read back
// through get_String, "null" standing for no range or no list.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "base/sets/Range.h"
#include "base/sets/RangeLists.h"
#include "base/text/String.h"
#include "base/values/ValueFactory.h"

namespace qmx::test
{

inline smart_ptr<const I_Value> Long(int32_t number)
{
    smart_ptr<I_Value> value(CreateValueLong());
    value->put_Long(number);
    return value;
}

inline smart_ptr<const I_Value> Double(double number)
{
    smart_ptr<I_Value> value(CreateValueDouble());
    value->put_Double(number);
    return value;
}

// An end's text: "-inf" and "+inf" give null, anything else a Long value.
inline smart_ptr<const I_Value> EndOf(const std::string& text)
{
    if (text == "-inf" || text == "+inf")
        return nullptr;
    return Long(static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10)));
}

inline smart_ptr<Range> NewRange(const std::string& text)
{
    const size_t comma = text.find(',');
    const std::string left = text.substr(1, comma - 1);
    const std::string right = text.substr(comma + 2, text.size() - comma - 3);
    return smart_ptr<Range>(new Range(text.front() == '[', EndOf(left), EndOf(right), text.back() == ']'));
}

// Typed for the range forms of the operations (smart_ptr<Range> would also match
// the list forms).
inline smart_ptr<const Range> MakeRange(const std::string& text)
{
    return NewRange(text);
}

inline smart_ptr<const RangeList> MakeList(std::initializer_list<const char*> ranges)
{
    smart_ptr<RangeList> list(new RangeList(10, true));
    for (const char* text : ranges)
        list->AddItem(NewRange(text));
    return list;
}

// The 8-bit form of a text of ASCII characters.
inline std::string Ascii(const String& text)
{
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i)
        out += static_cast<char>(text.c_str()[i]);
    return out;
}

inline std::string RangeText(const smart_ptr<const Range>& range)
{
    return range ? Ascii(range->get_String()) : "null";
}

// The ranges separated by "; ".
inline std::string ListText(const smart_ptr<const RangeList>& list)
{
    if (!list)
        return "null";
    std::string out;
    for (uint32_t i = 1; i <= list->get_Count(); ++i)
        out += (i > 1 ? "; " : "") + RangeText(smart_ptr<const Range>(list->get_ItemAt(i)));
    return out;
}

} // namespace qmx::test
