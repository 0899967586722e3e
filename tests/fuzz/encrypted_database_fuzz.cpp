// An encrypted database as it is opened from disk with its keys: the key checks of
// the database, its structure, tables and fields, the decryption of the structure
// and of every page read through the encryptor, then every record read. A wrong
// key or a damaged file is refused; nothing may crash, report to a sanitizer or
// allocate hugely, and a database that opened closes again.
//
// Input layout:
//   byte 0   bit 0: the data key is given; bit 1: the structure key is given;
//            bit 2: each given key is the wrong one
//   rest     the one file of the database (mode 1)
#include <unistd.h>

#include "base/errors/xException.h"
#include "base/io/Factories.h"
#include "base/io/I_Location.h"
#include "base/text/DbFileNames.h"
#include "tests/fuzz/FuzzDatabases.h"
#include "tests/fuzz/FuzzStorage.h"

// The engine pauses a second before it refuses a key, so that guessing keys is
// slow; here nearly every mutated input meets a refused key, so the program that
// runs the harness takes the pause out.
extern "C" unsigned int sleep(unsigned int)
{
    return 0;
}

namespace
{

constexpr const char* kDataKey = "data key";
constexpr const char* kStructureKey = "structure key";
constexpr const char* kWrongKey = "wrong";

void OpenEncrypted(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    qmx::fuzz::InitializeEngine();
    qmx::SetDefaultExtentions();
    const qmx::fuzz::CacheScope caches;
    const qmx::fuzz::ScratchFolder folder;
    const std::string path = folder.PathOf("fuzz.zdb");
    qmx::fuzz::WriteFile(path, data + 1, size - 1);
    const bool wrong = (data[0] & 4) != 0;
    const qmx::smart_ptr<qmx::zsql::SqlDatabase> database = qmx::fuzz::NewSqlDatabase(qmx::kStorage_Disk);
    try
    {
        database->put_Location(qmx::smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation(path.c_str())));
        if (data[0] & 1)
            database->UseEncryptionKey(qmx::fuzz::KeyOf(wrong ? kWrongKey : kDataKey));
        if (data[0] & 2)
            database->UseStructureEncryptionKey(qmx::fuzz::KeyOf(wrong ? kWrongKey : kStructureKey));
        database->Open();
        qmx::fuzz::ReadEveryRecord(*database);
    }
    catch (const qmx::xException&)
    {
    }
    qmx::fuzz::CloseQuietly(database.get());
}

qmx::fuzz::Bytes WithKeys(uint8_t keys, qmx::fuzz::Bytes image)
{
    image.insert(image.begin(), keys);
    return image;
}

std::vector<qmx::fuzz::Bytes> Seeds()
{
    qmx::fuzz::InitializeEngine();
    return {WithKeys(3, qmx::fuzz::SampleDatabaseImage(false, kDataKey, kStructureKey)),
            WithKeys(3, qmx::fuzz::SampleDatabaseImage(true, kDataKey, kStructureKey)),
            WithKeys(1, qmx::fuzz::SampleDatabaseImage(false, kDataKey)),
            WithKeys(2, qmx::fuzz::SampleDatabaseImage(false, nullptr, kStructureKey))};
}

} // namespace

ZK_FUZZ_HARNESS(encrypted_database, OpenEncrypted, Seeds)
