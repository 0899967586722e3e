// qmx::StringFactory: the engine's qmx::I_StringFactory. Every qmx::String made
// while the engine is bound gets its qmx::String_ICU from here.
#pragma once

#include <cstdint>

#include "base/text/I_String.h"

namespace qmx
{

// One process-wide instance (see GetStringFactory); reference counting is kept for
// the interface's sake but never frees it.
class StringFactory final : public I_StringFactory
{
public:
    StringFactory() = default;
    StringFactory(const StringFactory&) = delete;
    StringFactory& operator=(const StringFactory&) = delete;

    int32_t AddRef() const override { return ++mRefCount; }
    int32_t Release() const override { return --mRefCount; }
    void* QueryInterface(uint32_t id) const override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Each returns a new qmx::String_ICU with a reference count of 0.
    // A null text gives an empty string without a buffer.
    I_String* CreateString(const UChar* text) override;
    // The units from `begin` up to `end`; equal pointers give an empty string of
    // capacity 1, a null `begin` one without a buffer.
    I_String* CreateString(const UChar* begin, const UChar* end) override;
    // -1: up to the zero.
    I_String* CreateString(const UChar* text, int32_t length) override;
    I_String* CreateString(const char* text, int32_t length, const char* encoding) override;
    I_String* CreateString(const char* text, int32_t length, I_Converter* converter) override;
    // A count of -1 fills the whole capacity.
    I_String* CreateString(int32_t capacity, UChar fill, int32_t count) override;
    // The byte is widened with its sign (0x80 to 0xFF become 0xFF80 to 0xFFFF); the
    // count is taken as it is.
    I_String* CreateString(int32_t capacity, char fill, int32_t count) override;

private:
    mutable int32_t mRefCount = 0;
};

// The one factory, built on the first call; no reference is added.
I_StringFactory* GetStringFactory();

} // namespace qmx
