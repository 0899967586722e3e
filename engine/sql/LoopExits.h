// qmx::zsql::xLeaveIssued and qmx::zsql::xIterateIssued: what LEAVE and ITERATE throw
// to end or restart the labelled statement they name; that statement catches them.
// One that escapes every statement is refused by the statement runner.
#pragma once

#include "base/text/String.h"

namespace qmx
{
namespace zsql
{

class xLoopExit
{
public:
    explicit xLoopExit(const String& label) : mLabel(label) {}
    virtual ~xLoopExit() = default;

    // The label of the statement to end or restart.
    const String& get_Label() const { return mLabel; }

private:
    String mLabel;
};

class xLeaveIssued : public xLoopExit
{
public:
    using xLoopExit::xLoopExit;
};

class xIterateIssued : public xLoopExit
{
public:
    using xLoopExit::xLoopExit;
};

} // namespace zsql
} // namespace qmx
