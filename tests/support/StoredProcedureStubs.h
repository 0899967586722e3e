// The operations of qmx::I_StoredProcedure, each an unexpected call: the base of
// procedure doubles that offer only what a test needs.
#pragma once

#include "base/text/String.h"
#include "engine/interfaces/I_StoredProcedure.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

template <class Base = I_StoredProcedure> class StoredProcedureStubs : public Base
{
public:
    int32_t get_ID() const override { UnexpectedCall("I_StoredProcedure::get_ID"); }
    const String& get_Name() const override { UnexpectedCall("I_StoredProcedure::get_Name"); }
    void put_Name(const String&) override { UnexpectedCall("I_StoredProcedure::put_Name"); }
    const String& get_Text() const override { UnexpectedCall("I_StoredProcedure::get_Text"); }
    void put_Text(const String&) override { UnexpectedCall("I_StoredProcedure::put_Text"); }
    smart_ptr<I_Node> get_Query() const override { UnexpectedCall("I_StoredProcedure::get_Query"); }
    void put_Query(smart_ptr<I_Node>) override { UnexpectedCall("I_StoredProcedure::put_Query"); }
    SP_Statistics* get_Statistics() override { UnexpectedCall("I_StoredProcedure::get_Statistics"); }
};

} // namespace test
} // namespace qmx
