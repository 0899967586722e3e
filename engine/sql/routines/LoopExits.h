// qmx::zsql::xLeaveIssued and qmx::zsql::xIterateIssued: the signals that LEAVE and
// ITERATE throw. They are no errors and derive from nothing, so no handler that
// catches xException takes them: loops take both (LEAVE ends the loop, ITERATE starts
// its next pass), BEGIN ... END blocks take or refuse them by their place, and one
// that escapes every statement is refused by the statement runner. The label is
// carried for the record only: nothing compares it with anything.
#pragma once

#include <string>
#include <utility>

namespace qmx
{
namespace zsql
{

class xLeaveIssued
{
public:
    explicit xLeaveIssued(std::string label) : mLabel(std::move(label)) {}

    const std::string& get_Label() const { return mLabel; }

private:
    std::string mLabel;
};

class xIterateIssued
{
public:
    explicit xIterateIssued(std::string label) : mLabel(std::move(label)) {}

    const std::string& get_Label() const { return mLabel; }

private:
    std::string mLabel;
};

} // namespace zsql
} // namespace qmx
