// A connection double that counts the references taken and released on it.
//
// It lives wherever the test puts it (usually on the stack): Release never deletes
// it, so a test can check the counts after every holder is gone. Its error
// description is the one text it answers; it has no streams, stub registry or
// compressor.
#pragma once

#include <cstdint>
#include <string>

#include "base/object/I_Connection.h"

namespace qmx
{
namespace test
{

class FakeConnection : public I_Connection
{
public:
    explicit FakeConnection(std::u16string errorDescription = u"");

    int32_t AddRef() const override;
    int32_t Release() const override;
    void* QueryInterface(uint32_t id) const override;

    uint32_t Open() override { return 0; }
    void Close(bool) override {}
    void UseSSL() override {}
    bool get_IsSingleByte() const override { return false; }
    // The three object getters throw xInternalError 0x99514: a test that reaches
    // them uses the fake for more than it offers.
    smart_ptr<I_IStream> get_IStream() override;
    smart_ptr<I_OStream> get_OStream() override;
    bool get_IsConnected() override { return false; }
    String get_HostName() const override;
    String get_UserName() const override;
    String get_Password() const override;
    uint16_t get_Port() const override { return 0; }
    uint32_t get_ID() const override { return 0; }
    uint32_t get_ResponseTimeout() const override { return 0; }
    void put_ResponseTimeout(uint32_t) override {}
    void HandleError(bool, I_PacketRcv*, bool) override {}
    uint32_t VerifyResponse(I_PacketRcv&, bool, uint32_t expected) const override { return expected; }
    String get_ErrorDescription() const override;
    String get_FinalMessage() const override;
    EStateVariableValue get_StateVariable(EStateVariable) const override { return EStateVariableValue(1); }
    void put_StateVariable(EStateVariable, EStateVariableValue) override {}
    StubRegistry<uint32_t, I_Connectable*>* get_ClientStubRegistry() override { return nullptr; }
    smart_ptr<I_Compressor> get_Compressor() override;

    int32_t get_RefCount() const { return mRefCount; }
    int32_t get_AddRefCalls() const { return mAddRefCalls; }
    int32_t get_ReleaseCalls() const { return mReleaseCalls; }
    // Number of get_ErrorDescription calls.
    int32_t get_DescriptionCalls() const { return mDescriptionCalls; }

private:
    std::u16string mErrorDescription;
    mutable int32_t mRefCount = 0;
    mutable int32_t mAddRefCalls = 0;
    mutable int32_t mReleaseCalls = 0;
    mutable int32_t mDescriptionCalls = 0;
};

} // namespace test
} // namespace qmx
