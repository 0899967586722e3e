// qmx::I_Method: the compiled expression of a calculated field, which computes the
// field's value for a record. Slot order fixed after the five operations of I_Unknown.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"
#include "base/text/UChar.h"

namespace qmx
{

class I_Field;
class I_Value;
class String;

class I_Method : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Method;

    virtual const String& get_Text() const = 0;
    virtual void put_Text(const UChar* text) = 0;
    virtual void put_Text(const String& text) = 0;
    // True when the text compiled.
    virtual bool get_IsCorrect() const = 0;
    // 1: SQL.
    virtual uint32_t get_Language() const = 0;
    virtual void put_Language(uint32_t language) = 0;
    virtual void Compile() = 0;
    // Computes the value of record `recId` into `value`.
    virtual void Evaluate(uint32_t recId, const smart_ptr<I_Value>& value) = 0;
    // True when a field the expression reads is dirty.
    virtual bool get_IsDirty() const = 0;
    virtual bool DependOn(smart_ptr<const I_Field> field) const = 0;
    virtual void FinishCreate(I_Field* field) = 0;
    // While on, the expression reads the previous values of the fields.
    virtual void UsePrevValues(bool use) = 0;
};

} // namespace qmx
