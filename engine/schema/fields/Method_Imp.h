// qmx::Method_Imp: the common part of the methods of calculated fields (qmx::I_Method):
// the reference count, the language and the text. A new text makes a subclass forget
// what it compiled from the old one. qmx::Method_Java and qmx::Method_Python stand
// for languages that have no compiler in the engine: they are always "correct" and
// compute nothing; nothing in the engine creates them.
#pragma once

#include <cstdint>

#include "base/object/noncopyable.h"
#include "base/text/String.h"
#include "engine/schema/fields/I_Method.h"

namespace qmx
{

class Method_Imp : public I_Method, public noncopyable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    static constexpr uint32_t kLanguageSql = 1;

    Method_Imp() = default;
    explicit Method_Imp(const String& text) : mText(text) {}

    // The one row I_Method (1351), which also answers id 1.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    const String& get_Text() const override { return mText; }
    // Stores the text and forgets the compiled code.
    void put_Text(const UChar* text) override;
    void put_Text(const String& text) override { put_Text(text.c_str()); }
    uint32_t get_Language() const override { return mLanguage; }
    void put_Language(uint32_t language) override { mLanguage = language; }
    bool get_IsDirty() const override { return false; }
    bool DependOn(smart_ptr<const I_Field>) const override { return false; }
    void FinishCreate(I_Field*) override {}
    void UsePrevValues(bool) override {}

    // Drops what was compiled from the text.
    virtual void ForgetCompiledCode() = 0;

protected:
    ~Method_Imp() override = default;
    // The text without forgetting anything.
    void StoreText(const UChar* text) { mText = String(text); }

private:
    uint32_t mLanguage = kLanguageSql;
    String mText;
};

// A method in a language without a compiler: correct, and it computes nothing.
class Method_Uncompiled : public Method_Imp
{
public:
    bool get_IsCorrect() const override { return true; }
    void Compile() override {}
    void Evaluate(uint32_t, const smart_ptr<I_Value>&) override {}
    void ForgetCompiledCode() override {}
};

class Method_Java : public Method_Uncompiled
{
};

class Method_Python : public Method_Uncompiled
{
};

} // namespace qmx
