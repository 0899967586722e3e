// Helpers of the volume, segment map, files table and embedded file tests: the three
// page caches made per test, volumes on disk files of a temporary folder, embedded
// files with their bytes, and the stored bytes of nodes and records.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/File.h"
#include "base/io/I_Location.h"
#include "base/text/String.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/storage/files/File_Embedded_OnFile.h"
#include "engine/storage/pages/Cache.h"
#include "engine/storage/volumes/FileRecord.h"
#include "engine/storage/volumes/FilesTableEmb.h"
#include "engine/storage/volumes/SegmentMap_RBTree.h"
#include "engine/storage/volumes/VolumeOnFile.h"
#include "engine/storage/volumes/VolumeOnFileHeader.h"
#include "tests/base/io/IoTestSupport.h"
#include "tests/engine/storage/StorageTestKit.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace test
{

inline uint64_t EmbName(uint16_t kind, uint32_t number, uint16_t qualifier = 0)
{
    return uint64_t(number) | uint64_t(kind) << 32 | uint64_t(qualifier) << 48;
}

inline std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char byte : bytes)
    {
        if (!text.empty())
            text += ' ';
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

inline std::string Utf8(const String& text)
{
    std::string result;
    for (int32_t i = 0; i < text.length(); ++i)
        result += static_cast<char>(text.charAt(i));
    return result;
}

// The first two parameters of the xException that `action` throws, with its code.
struct ThrownError
{
    uint32_t code = 0;
    std::string param;
    std::string second;
};

inline ThrownError ErrorOf(const std::function<void()>& action)
{
    ThrownError thrown;
    try
    {
        action();
    }
    catch (const xException& e)
    {
        thrown.code = e.get_ErrorCode();
        thrown.param = Utf8(e.get_Param(1));
        thrown.second = Utf8(e.get_Param(2));
    }
    return thrown;
}

class VolumeFixture : public ::testing::Test
{
protected:
    // The unsigned number of `width` bytes at `offset`, in the given byte order.
    static uint32_t Ordered(const std::string& bytes, uint64_t offset, uint32_t width, bool bigEndian)
    {
        uint32_t number = 0;
        for (uint32_t i = 0; i < width; ++i)
        {
            const uint32_t byte = static_cast<unsigned char>(bytes.at(static_cast<size_t>(offset) + i));
            number |= byte << (8 * (bigEndian ? width - 1 - i : i));
        }
        return number;
    }

    void SetUp() override
    {
        InstallTestServices();
        mSavedWarningsMode = gWarningsMode;
        gWarningsMode = 0;
        // A fixture set up again (a table of cases restarting it) starts on new caches.
        DeleteCaches();
        gCache = new Cache(64 * Cache::kPageSize, Cache::kPageSize, 1);
        gCache2 = new Cache(16 * Cache::kPageSize, Cache::kPageSize, 2);
        gCache3 = new Cache(32 * Cache::kPageSize, Cache::kPageSize, 3);
    }

    void TearDown() override
    {
        gWarningsMode = mSavedWarningsMode;
        gReadingShemaNoExceptions = false;
    }

    // The caches go last: objects that a derived fixture keeps as members (tables,
    // fields, files) free their pages through them when those members are destroyed,
    // after every TearDown.
    ~VolumeFixture() override { DeleteCaches(); }

    static void DeleteCaches()
    {
        delete gCache3;
        delete gCache2;
        delete gCache;
        gCache = gCache2 = gCache3 = nullptr;
    }

    std::string PathOf(const char* name) const { return mFolder / name; }

    static smart_ptr<I_Volume> MakeVolume(const std::string& path, uint16_t kind = 1)
    {
        smart_ptr<I_Volume> volume(Create_VolumeOnFile(kind));
        volume->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
        return volume;
    }

    static smart_ptr<I_Volume> NewVolume(const std::string& path, uint32_t segmentSize = 0x8000, bool bigEndian = false,
                                         uint16_t kind = 1)
    {
        smart_ptr<I_Volume> volume = MakeVolume(path, kind);
        volume->put_SegmentSize(segmentSize);
        volume->put_BigEndian(bigEndian);
        volume->Create();
        return volume;
    }

    static smart_ptr<I_Volume> OpenVolume(const std::string& path, uint16_t kind = 1)
    {
        smart_ptr<I_Volume> volume = MakeVolume(path, kind);
        volume->Open();
        return volume;
    }

    static VolumeOnFile* Imp(const smart_ptr<I_Volume>& volume) { return static_cast<VolumeOnFile*>(volume.get()); }

    static smart_ptr<I_File_Embedded> Embedded(const smart_ptr<I_File>& file)
    {
        return smart_ptr<I_File_Embedded>(file);
    }

    // A new embedded file of that name holding `bytes`.
    static smart_ptr<I_File> NewFile(const smart_ptr<I_Volume>& volume, uint64_t name, const std::string& bytes = "")
    {
        smart_ptr<I_File> file = volume->MakeEmbeddedFile(name);
        file->Create();
        if (!bytes.empty())
            file->Write(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
        return file;
    }

    static std::string ReadAll(const smart_ptr<I_File>& file)
    {
        std::string bytes(static_cast<size_t>(file->get_Length()), '\0');
        if (!bytes.empty())
            file->Read(&bytes[0], 0, static_cast<uint32_t>(bytes.size()));
        return bytes;
    }

    // Opens the file of that name in the volume and reads it whole.
    static std::string ReadStored(const smart_ptr<I_Volume>& volume, uint64_t name)
    {
        smart_ptr<I_File> file = volume->MakeEmbeddedFile(name);
        file->Open();
        std::string bytes = ReadAll(file);
        file->Close();
        return bytes;
    }

    // At most `count` bytes from `position`, read without the rest of the file.
    static std::string DiskBytes(const std::string& path, uint64_t position, size_t count)
    {
        std::ifstream in(path, std::ios::binary);
        std::string bytes(count, '\0');
        in.seekg(static_cast<std::streamoff>(position));
        in.read(&bytes[0], static_cast<std::streamsize>(count));
        bytes.resize(in ? count : static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
        return bytes;
    }

    static void PatchDisk(const std::string& path, uint64_t position, const std::string& bytes)
    {
        std::string all = ReadBytes(path);
        if (all.size() < position + bytes.size())
            all.resize(static_cast<size_t>(position + bytes.size()), '\0');
        all.replace(static_cast<size_t>(position), bytes.size(), bytes);
        WriteBytes(path, all);
    }

    static uint64_t NodeOffset(uint32_t node) { return 4096 + uint64_t(node - 1) * 8; }

    TempFolder mFolder;
    int32_t mSavedWarningsMode = 1;
};

} // namespace test
} // namespace qmx
