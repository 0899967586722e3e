// The operations of qmx::I_View, each an unexpected call but the triggers (a view
// double keeps none unless it says otherwise): the base of view doubles that offer
// only what a test needs.
#pragma once

#include "base/text/String.h"
#include "engine/interfaces/I_View.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

template <class Base = I_View> class ViewStubs : public Base
{
public:
    int32_t get_ID() const override { UnexpectedCall("I_View::get_ID"); }
    const String& get_Name() const override { UnexpectedCall("I_View::get_Name"); }
    void put_Name(const String&) override { UnexpectedCall("I_View::put_Name"); }
    const String& get_Text() const override { UnexpectedCall("I_View::get_Text"); }
    void put_Text(const String&) override { UnexpectedCall("I_View::put_Text"); }
    smart_ptr<I_Node> get_Query() const override { UnexpectedCall("I_View::get_Query"); }
    void put_Query(smart_ptr<I_Node>) override { UnexpectedCall("I_View::put_Query"); }
    smart_ptr<ColumnName_List> get_ColumnNameList() const override { UnexpectedCall("I_View::get_ColumnNameList"); }
    void put_ColumnNameList(smart_ptr<ColumnName_List>) override { UnexpectedCall("I_View::put_ColumnNameList"); }
    smart_ptr<I_Trigger> get_Trigger(ETriggerEvent) const override { return nullptr; }
    void CheckTrigger(smart_ptr<I_Trigger>) override { UnexpectedCall("I_View::CheckTrigger"); }
    void RegisterTrigger(smart_ptr<I_Trigger>) override { UnexpectedCall("I_View::RegisterTrigger"); }
    void UnRegisterTrigger(smart_ptr<I_Trigger>) override { UnexpectedCall("I_View::UnRegisterTrigger"); }
    View_Statistics* get_Statistics() override { UnexpectedCall("I_View::get_Statistics"); }
};

} // namespace test
} // namespace qmx
