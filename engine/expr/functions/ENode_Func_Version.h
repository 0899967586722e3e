// The version functions, text nodes without arguments that copy a text fixed
// before evaluation (cut to the caller's room; never NULL once the text is set):
// - qmx::ENode_Func_KernelVersion ("kernelVersion"): the engine's version text
//   "3.5.3 " (with its trailing blank), set when the node is built.
// - qmx::ENode_Func_DatabaseVersion ("databaseVersion"): the file-format version
//   of the database of the preparation's environment, from its storage header.
// - qmx::ENode_Func_SchemaVersion ("schemaVersion"): that database's schema
//   version.
// The last two set their decimal text at each preparation, so a later schema
// change shows once the expression is prepared again. Prepared without a
// database (or over a storage without a header) they have no version: NULL.
// Length per record, at most 10.
//
// Slot order: those of ENode_Func_String, with BuildValue, define_length and
// setup_length_type overridden, and Preprocess for the database versions.
#pragma once

#include <string>

#include "engine/expr/functions/ENode_Func_String.h"

namespace qmx
{

class ENode_Func_VersionText : public ENode_Func_String
{
public:
    ENode_Func_VersionText() = default;

    int32_t define_length(uint32_t recId) override;
    void setup_length_type() override;

protected:
    bool BuildValue(uint32_t recId, int32_t limit, std::u16string& value) override;

    std::u16string mText;
    bool mHasText = false;
};

class ENode_Func_KernelVersion final : public ENode_Func_VersionText
{
public:
    ENode_Func_KernelVersion();
};

class ENode_Func_DatabaseVersion final : public ENode_Func_VersionText
{
public:
    ENode_Func_DatabaseVersion();

    // Sets the text; the node has no arguments, so nothing else is prepared.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
};

class ENode_Func_SchemaVersion final : public ENode_Func_VersionText
{
public:
    ENode_Func_SchemaVersion();

    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
};

} // namespace qmx
