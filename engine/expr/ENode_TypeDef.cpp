/*
 * Dumps a declared type as nested lines, with a guard object counting the indentation steps taken
 * so that the stream leaves at the level it came in with.
 */
#include "engine/expr/ENode_TypeDef.h"

#include "base/io/I_Stream.h"
#include "engine/expr/NodePrint.h"

namespace qmx
{

namespace
{

// Undoes the two indentation steps of a dump, also when a write throws.
class IndentGuard
{
public:
    explicit IndentGuard(I_OStream& stream) : mStream(stream) {}
    ~IndentGuard()
    {
        for (; mSteps > 0; --mSteps)
            mStream.IndentLeft();
    }
    // Not copyable, since a second guard would take the same steps back twice.
    IndentGuard(const IndentGuard&) = delete;
    IndentGuard& operator=(const IndentGuard&) = delete;

    void StepIn()
    {
        mStream.IndentRight();
        // Counted only once IndentRight has returned, so a step that threw is not undone.
        ++mSteps;
    }

private:
    I_OStream& mStream;
    int mSteps = 0;
};

} // namespace

void ENode_TypeDef::Dump(I_OStream& stream)
{
    IndentGuard indent(stream);
    print(stream, "Date Type:");
    indent.StepIn();
    printIf(stream, mType, "DateType");
    indent.StepIn();
    print(stream, &mTypeName);
    printIf(stream, static_cast<int>(mLength), "mLength");
    printIf(stream, mPrecision, "mPrecision");
    printIf(stream, mScale, "mScale");
    printIf(stream, mTimeZone, "mTimeZone");
}

} // namespace qmx
