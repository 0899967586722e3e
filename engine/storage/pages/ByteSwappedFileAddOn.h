// qmx::File_Aspect_ByteSwapped: the byte-swap aspect (slot 1) of a file whose volume
// has the other byte order. It holds the file's page byte swapper and hands it the
// pages that the page cache loads (SwapToNative) and writes back (SwapFromNative).
//
// The aspect is made by the file's owner and added to the file's aspect host by it.
#pragma once

#include <cstdint>

#include "base/object/AddOnSlots.h"
#include "engine/storage/pages/CachePtr.h"
#include "engine/storage/pages/I_Page_ByteSwapper.h"

namespace qmx
{

class I_File;

class File_Aspect_ByteSwapped : public I_Aspect
{
    QMX_IMPLEMENT_UNKNOWN

public:
    static constexpr uint16_t kAspectID = 1;

    // `file` is not counted: the file holds the aspect, not the other way round.
    File_Aspect_ByteSwapped(I_File* file, const smart_ptr<I_Page_ByteSwapper>& swapper);
    ~File_Aspect_ByteSwapped() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    uint16_t get_ID() const override { return kAspectID; }
    smart_ptr<I_AspectHost> get_Host() const override;
    // Ignores every message.
    int32_t OnMessage(int32_t message, void* parameter) override;

    // Each hands the 4096-byte page to the swapper's operation of the same name;
    // nothing happens without a swapper.
    virtual void SwapFromNative(const CachePtr<char>& page);
    virtual void SwapToNative(const CachePtr<char>& page);

    I_File* get_HostFile() const { return mFile; }
    const smart_ptr<I_Page_ByteSwapper>& get_Swapper() const { return mSwapper; }

private:
    I_File* mFile;
    smart_ptr<I_Page_ByteSwapper> mSwapper;
};

} // namespace qmx
