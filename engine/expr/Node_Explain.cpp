/*
 * Collects the steps of a run as a tree of records and writes that tree as indented text, one line
 * per record. AddChild and MakeNewChild grow the tree, the code that runs a step fills in the
 * members, and Dump walks it depth first. The millisecond clock used for the start and end times
 * is also here, read through a replaceable function pointer.
 */
#include "engine/expr/Node_Explain.h"

#include <ctime>

#include "base/io/I_Stream.h"

namespace qmx
{

namespace
{

constexpr uint32_t kInitialRoom = 10;

void PutText(I_OStream& stream, const String& text)
{
    stream.put(text.c_str(), text.length());
}

} // namespace

void Node_Explain::AddChild(const smart_ptr<Node_Explain>& child)
{
    if (!mChildren)
        mChildren = new ChildArray(kInitialRoom, true);
    // The list holds base Node pointers, so the child is wrapped anew from its raw pointer; the
    // list then shares ownership with the caller.
    mChildren->AddItem(smart_ptr<Node>(child.get()));
}

smart_ptr<Node_Explain> Node_Explain::MakeNewChild()
{
    smart_ptr<Node_Explain> child(new Node_Explain());
    AddChild(child);
    return child;
}

void Node_Explain::Dump(I_OStream& stream)
{
    stream.WriteIndent();
    if (!mKind.isEmpty())
    {
        stream.put("FOR ", -1);
        PutText(stream, mKind);
        stream.put(" ", -1);
    }
    if (!mObject.isEmpty())
    {
        stream.put("[", -1);
        PutText(stream, mObject);
        stream.put("] ", -1);
    }
    if (!mAction.isEmpty())
    {
        stream.put(" DO ", -1);
        PutText(stream, mAction);
        stream.put(" : ", -1);
    }
    // The shown flags tell "not recorded" from a real FALSE or 0, which are written when the flag
    // is set.
    if (mUsesIndexShown)
    {
        stream.put(" USES INDEX = ", -1);
        stream.put(mUsesIndex ? "TRUE" : "FALSE", -1);
        stream.put(" : ", -1);
    }
    if (mRowsToScanShown)
    {
        stream.put("ROWS TO SCAN = ", -1);
        stream.put(mRowsToScan);
        stream.put(" : ", -1);
    }
    stream.put("TIME = ", -1);
    // Unsigned subtraction survives one wrap of the clock: start 4294967290 and end 4 give 10.
    stream.put(static_cast<uint32_t>(mEndTime - mStartTime));
    stream.put(" : ", -1);
    if (mRowsShown)
    {
        stream.put("ROWS = ", -1);
        stream.put(mRows);
    }
    stream.put('\n');

    if (!mChildren || mChildren->get_Count() == 0)
        return;
    stream.IndentRight();
    const uint32_t count = mChildren->get_Count();
    for (uint32_t i = 1; i <= count; ++i)
        mChildren->get_ItemAt(i)->Dump(stream);
    stream.IndentLeft();
}

namespace
{

uint32_t MonotonicMiliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds are widened to 64 bits before the multiplication. 5 s and 250000000 ns give 5250.
    const uint64_t milliseconds =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    // Keeps the low 32 bits, so the reading wraps about every 49.7 days.
    return static_cast<uint32_t>(milliseconds);
}

} // namespace

// A replacement must be a real function, since GetMiliseconds calls through the pointer without
// testing it.
uint32_t (*pMilisecondsClock)() = MonotonicMiliseconds;

uint32_t GetMiliseconds()
{
    return pMilisecondsClock();
}

} // namespace qmx
