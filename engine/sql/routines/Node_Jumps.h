// qmx::zsql::Node_Iterate and qmx::zsql::Node_Leave: ITERATE and LEAVE. Executing
// one throws its signal (xIterateIssued, xLeaveIssued) with a copy of the label; the
// innermost loop around it takes the signal whatever the label says, and BEGIN ...
// END blocks on the way act on it by their place (Node_Block). Preparing does
// nothing.
//
// Slot order: those of SqlNode.
#pragma once

#include <string>

#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{

class I_OStream;

namespace zsql
{

class Node_Iterate : public SqlNode
{
public:
    // The label as written, empty when none was.
    explicit Node_Iterate(std::string label);
    ~Node_Iterate() override;

    const std::string& get_Label() const { return mLabel; }

    void PreprocessSql(SqlEnvironment& environment) override;
    // Throws xIterateIssued.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Procedure: Iterate", then the label one step in.
    void Dump(I_OStream& stream) override;

private:
    const std::string mLabel;
};

class Node_Leave : public SqlNode
{
public:
    explicit Node_Leave(std::string label);
    ~Node_Leave() override;

    const std::string& get_Label() const { return mLabel; }

    void PreprocessSql(SqlEnvironment& environment) override;
    // Throws xLeaveIssued.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Procedure: Leave", then the label one step in.
    void Dump(I_OStream& stream) override;

private:
    const std::string mLabel;
};

} // namespace zsql
} // namespace qmx
