// qmx::VarChar_ByteSwapper: the page byte swapper of a VarChar file in a volume of
// the other byte order. The page cache hands it every page of the file that it loads
// or writes back; the file converts its data pages and leaves the header and the
// inventory pages alone.
//
// The swapper does not count its file (the file's aspect holds the swapper): the
// VarChar file must be closed, which writes its pages back, before it goes away.
#pragma once

#include <cstdint>

#include "engine/storage/pages/I_Page_ByteSwapper.h"

namespace qmx
{

class VarCharFile;

class VarChar_ByteSwapper : public I_Page_ByteSwapper
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit VarChar_ByteSwapper(VarCharFile* file) : mFile(file) {}

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Pages are told apart by their offsets, so the page object is not needed.
    void put_Page(Page*) override {}
    void SwapFromNative(const CachePtr<char>& page) override;
    void SwapToNative(const CachePtr<char>& page) override;

private:
    VarCharFile* mFile;
};

} // namespace qmx
