// The catalogue operations of qmx::I_Schema beyond the properties of objects, each
// an unexpected call: the base of catalogue doubles that only keep properties.
#pragma once

#include "engine/interfaces/I_Schema.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

// Takes its base as a parameter, so it can be laid over I_Schema itself or over a class derived
// from it. The property calls that take an object are not overridden here and remain for Base or
// the derived double to supply.
template <class Base> class SchemaStubs : public Base
{
public:
    void Create() override { UnexpectedCall("I_Schema::Create"); }
    void Open() override { UnexpectedCall("I_Schema::Open"); }
    void Close() override { UnexpectedCall("I_Schema::Close"); }
    void Flush() override { UnexpectedCall("I_Schema::Flush"); }
    // The stubs with a result have no return statement, so they rely on UnexpectedCall not coming
    // back.
    uint64_t get_Size() const override { UnexpectedCall("I_Schema::get_Size"); }
    uint32_t get_SysTablesCount() const override { UnexpectedCall("I_Schema::get_SysTablesCount"); }
    uint32_t get_SysLinksCount() const override { UnexpectedCall("I_Schema::get_SysLinksCount"); }
    uint32_t get_SysIndexesCount() const override { UnexpectedCall("I_Schema::get_SysIndexesCount"); }
    uint32_t CreateElement(smart_ptr<I_SchemaStorable>, uint32_t, SysItemKind) override
    {
        UnexpectedCall("I_Schema::CreateElement");
    }
    void DropElement(smart_ptr<I_SchemaStorable>) override { UnexpectedCall("I_Schema::DropElement"); }
    smart_ptr<ItemIdArray> FindSubItems(uint32_t, SysItemKind) override { UnexpectedCall("I_Schema::FindSubItems"); }
    // Declaring this overload hides Base's overloads of the same name that take an object; the
    // using declarations at the end of the class make them visible again. The "(item)" in the
    // message tells which overload was reached.
    String GetProperty(uint32_t, SysItemKind, bool*) override { UnexpectedCall("I_Schema::GetProperty (item)"); }
    int32_t GetPropertyAsLong(uint32_t, SysItemKind, bool*) override
    {
        UnexpectedCall("I_Schema::GetPropertyAsLong (item)");
    }
    String GetPropertyText(uint32_t, SysItemKind, bool*) override
    {
        UnexpectedCall("I_Schema::GetPropertyText (item)");
    }
    void KeepEncryptionAttributes(const smart_ptr<I_Encryptor>&, const smart_ptr<I_Encryptor>&) override
    {
        UnexpectedCall("I_Schema::KeepEncryptionAttributes");
    }

    using Base::GetProperty;
    using Base::GetPropertyAsLong;
    using Base::GetPropertyText;
};

} // namespace test
} // namespace qmx
