#include "base/sets/RangeLists.h"

#include <algorithm>

namespace qmx
{

namespace
{

smart_ptr<RangeList> NewList()
{
    return smart_ptr<RangeList>(new RangeList(10, true));
}

smart_ptr<Range> CopyOf(const Range& range)
{
    return smart_ptr<Range>(new Range(range.LeftIncluded, range.LeftValue, range.RightValue, range.RightIncluded));
}

// Offers the list's ranges from *position on (from 1 when position is null) to
// `match` until it refuses one after having accepted one, and stores back the
// position of the last one accepted.
template <class Match> void Sweep(const RangeList& list, uint32_t* position, Match match)
{
    uint32_t remembered = position ? *position : 0;
    bool matched = false;
    for (uint32_t i = std::max<uint32_t>(remembered, 1); i <= list.get_Count(); ++i)
    {
        if (match(smart_ptr<const Range>(list.get_ItemAt(i))))
        {
            matched = true;
            remembered = i;
        }
        else if (matched)
        {
            break;
        }
    }
    if (position)
        *position = remembered;
}

} // namespace

smart_ptr<RangeList> DoIntersection(smart_ptr<const Range> range, smart_ptr<const RangeList> list, uint32_t* position)
{
    if (!range || !list)
        return nullptr;
    smart_ptr<RangeList> result;
    Sweep(*list, position,
          [&](const smart_ptr<const Range>& element)
          {
              smart_ptr<Range> common = DoIntersection(range, element);
              if (!common)
                  return false;
              if (!result)
                  result = NewList();
              result->AddItem(common);
              return true;
          });
    return result;
}

smart_ptr<RangeList> DoUnion(smart_ptr<const Range> range, smart_ptr<const RangeList> list, uint32_t* position)
{
    if (!range || !list)
        return nullptr;
    // Each joining range is united into the one made so far, so a range that spans
    // several of the list's gives one range, not overlapping pieces.
    smart_ptr<Range> joined;
    Sweep(*list, position,
          [&](const smart_ptr<const Range>& element)
          {
              smart_ptr<Range> wider = DoUnion(joined ? smart_ptr<const Range>(joined) : range, element);
              if (!wider)
                  return false;
              joined = wider;
              return true;
          });
    if (!joined)
        return nullptr;
    smart_ptr<RangeList> result = NewList();
    result->AddItem(joined);
    return result;
}

smart_ptr<RangeList> DoIntersection(smart_ptr<const RangeList> a, smart_ptr<const RangeList> b)
{
    if (!a || !b)
        return nullptr;
    smart_ptr<RangeList> result = NewList();
    uint32_t position = 1;
    for (uint32_t i = 1; i <= a->get_Count(); ++i)
    {
        const smart_ptr<RangeList> common = DoIntersection(smart_ptr<const Range>(a->get_ItemAt(i)), b, &position);
        if (!common)
            continue;
        for (uint32_t j = 1; j <= common->get_Count(); ++j)
            result->AddItem(common->get_ItemAt(j));
    }
    return result->get_Count() ? result : nullptr;
}

smart_ptr<RangeList> DoUnion(smart_ptr<const RangeList> a, smart_ptr<const RangeList> b)
{
    const uint32_t countA = a ? a->get_Count() : 0;
    const uint32_t countB = b ? b->get_Count() : 0;
    smart_ptr<RangeList> result = NewList();
    // A merge of the two ascending lists by lower end: `current` grows while the
    // next range joins it; once one does not, nothing later can (it starts later
    // still), so `current` is complete.
    smart_ptr<const Range> current;
    uint32_t i = 1;
    uint32_t j = 1;
    for (;;)
    {
        while (i <= countA && !a->get_ItemAt(i))
            ++i;
        while (j <= countB && !b->get_ItemAt(j))
            ++j;
        if (i > countA && j > countB)
            break;

        smart_ptr<const Range> next;
        if (j > countB)
        {
            next = a->get_ItemAt(i++);
        }
        else if (i > countA)
        {
            next = b->get_ItemAt(j++);
        }
        else
        {
            smart_ptr<const Range> first(a->get_ItemAt(i));
            smart_ptr<const Range> second(b->get_ItemAt(j));
            const Range* fromA = first.get();
            SwapRanges(&first, &second);
            if (first.get() == fromA)
                ++i;
            else
                ++j;
            next = first;
        }

        if (!current)
        {
            current = next;
            continue;
        }
        smart_ptr<Range> joined = DoUnion(current, next);
        if (joined)
        {
            current = joined;
        }
        else
        {
            result->AddItem(CopyOf(*current));
            current = next;
        }
    }
    if (current)
        result->AddItem(CopyOf(*current));
    return result->get_Count() ? result : nullptr;
}

} // namespace qmx
