// A calculated field's method for the field tests: an SQL method (language 1) with a
// text and no expression. Evaluate puts `result` into the value (or throws while
// `failEvaluate` is set) and records the record id and whether the previous values
// were in use; get_IsDirty answers `dirty`.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "engine/schema/fields/I_Method.h"

namespace qmx
{
namespace test
{

class FakeMethod : public I_Method
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit FakeMethod(const String& text) : mText(text) {}

    const INTERFACE_ITEM* GetInterfaceTable() const;

    const String& get_Text() const override { return mText; }
    void put_Text(const UChar* text) override { mText = String(text); }
    void put_Text(const String& text) override { mText = text; }
    bool get_IsCorrect() const override { return true; }
    uint32_t get_Language() const override { return 1; }
    void put_Language(uint32_t) override {}
    void Compile() override {}
    void Evaluate(uint32_t recId, const smart_ptr<I_Value>& value) override;
    bool get_IsDirty() const override { return dirty; }
    bool DependOn(smart_ptr<const I_Field>) const override { return false; }
    void FinishCreate(I_Field*) override {}
    void UsePrevValues(bool use) override { mUsingPrevious = use; }

    int32_t result = 0;
    bool failEvaluate = false;
    bool dirty = false;
    uint32_t evaluations = 0;
    uint32_t lastRecId = 0;
    bool evaluatedOnPrevious = false;
    bool get_UsingPrevious() const { return mUsingPrevious; }

private:
    String mText;
    bool mUsingPrevious = false;
};

} // namespace test
} // namespace qmx
