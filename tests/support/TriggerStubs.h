// The operations of qmx::I_Trigger that a trigger double does not offer, each an
// unexpected call: the base of trigger doubles that give only what a test needs
// (name, time, events, level, table, EraseTree and Execute are theirs to say).
#pragma once

#include "base/text/String.h"
#include "engine/interfaces/I_Trigger.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

template <class Base = I_Trigger> class TriggerStubs : public Base
{
public:
    int32_t get_ID() const override { UnexpectedCall("I_Trigger::get_ID"); }
    bool get_Enabled() const override { UnexpectedCall("I_Trigger::get_Enabled"); }
    void put_Enabled(bool) override { UnexpectedCall("I_Trigger::put_Enabled"); }
    void put_CurrentSession_Enabled(bool) override { UnexpectedCall("I_Trigger::put_CurrentSession_Enabled"); }
    void put_ForEachRow(bool) override { UnexpectedCall("I_Trigger::put_ForEachRow"); }
    void put_Name(const String&) override { UnexpectedCall("I_Trigger::put_Name"); }
    const String& get_Text() const override { UnexpectedCall("I_Trigger::get_Text"); }
    void put_Text(const String&) override { UnexpectedCall("I_Trigger::put_Text"); }
    void put_TriggerTime(ETriggerActionTime) override { UnexpectedCall("I_Trigger::put_TriggerTime"); }
    void put_TriggerEvents(uint16_t) override { UnexpectedCall("I_Trigger::put_TriggerEvents"); }
    uint32_t get_TriggeringObjectType() const override { UnexpectedCall("I_Trigger::get_TriggeringObjectType"); }
    void put_TriggeringTable(smart_ptr<I_TableEx>) override { UnexpectedCall("I_Trigger::put_TriggeringTable"); }
    smart_ptr<I_View> get_TriggeringView() const override { UnexpectedCall("I_Trigger::get_TriggeringView"); }
    void put_TriggeringView(smart_ptr<I_View>) override { UnexpectedCall("I_Trigger::put_TriggeringView"); }
    void Preprocess() override { UnexpectedCall("I_Trigger::Preprocess"); }
    Statistics* get_Statistics() override { UnexpectedCall("I_Trigger::get_Statistics"); }
};

} // namespace test
} // namespace qmx
