// The database header of a description file: its reader in both byte orders and
// the probes that read it from a file on disk.
//
// Input layout: the whole description file (the 80-byte header at byte 1024).
#include <cstdio>
#include <string>

#include <unistd.h>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "engine/storage/volumes/DatabaseHeader.h"
#include "tests/fuzz/FuzzHarness.h"
#include "tests/fuzz/FuzzStorage.h"

namespace
{

using qmx::DatabaseHeader;
using qmx::smart_ptr;

// A sound header read back from what it wrote holds the same fields.
void CheckRoundTrip(DatabaseHeader& read, bool swap)
{
    const smart_ptr<qmx::File_RAM> file = qmx::fuzz::MemoryFile();
    file->Create();
    // Write and Read work from the file's current position, so this copy of the header lies at
    // byte 0 and not at kFileOffset. The same swap goes to both calls, since a header written in
    // one byte order and read in the other would differ without any fault in the reader.
    read.Write(file, swap);
    file->put_Pos(0);
    DatabaseHeader again;
    again.Read(file, swap);
    if (again.get_FormatVersion() != read.get_FormatVersion() || again.get_Mode() != read.get_Mode() ||
        again.get_SchemaVersion() != read.get_SchemaVersion() || again.get_Bits() != read.get_Bits() ||
        again.get_IsStructureEncrypted() != read.get_IsStructureEncrypted())
        qmx::fuzz::Finding("a header written and read back changed");
}

// Each byte order gets a fresh header and file, so nothing the first pass read can hide a failure
// in the second.
void ReadHeader(const uint8_t* data, size_t size)
{
    for (bool swap : {false, true})
    {
        // Declared outside the try block so that the handler can still inspect what a failed read
        // left behind.
        DatabaseHeader header;
        try
        {
            const smart_ptr<qmx::File_RAM> file = qmx::fuzz::RamFile(data, size);
            file->Open();
            file->put_Pos(DatabaseHeader::kFileOffset);
            header.Read(file, swap);
        }
        catch (const qmx::xException&)
        {
            // A refused header must still report format version 0, so that a caller cannot take
            // half-read fields for a real version.
            if (header.get_FormatVersion() != 0)
                qmx::fuzz::Finding("a header that failed to read kept a format version");
            continue;
        }
        // This stands outside the try block: the header was accepted, so an xException while
        // writing or rereading it is not passed over as a normal refusal.
        CheckRoundTrip(header, swap);
    }
}

void Probe(const uint8_t* data, size_t size)
{
    // The process id keeps harness processes running side by side from overwriting each other's
    // file.
    const std::string path = "/tmp/zk_fuzz_database_header_" + std::to_string(getpid()) + ".zdb";
    if (FILE* out = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    const smart_ptr<qmx::I_Location> location(qmx::CreateDiskLocation(path.c_str()));
    for (int probe = 0; probe < 4; ++probe)
    {
        // The try block is inside the loop so that a probe that refuses the file does not keep the
        // later ones from running.
        try
        {
            switch (probe)
            {
            case 0:
                qmx::GetDatabaseVersion(location);
                break;
            case 1:
                qmx::GetSchemaVersion(location);
                break;
            case 2:
                qmx::GetDatabaseMode(location);
                break;
            default:
                qmx::GetIsStructureEncrypted(location);
                break;
            }
        }
        catch (const qmx::xException&)
        {
        }
    }
    std::remove(path.c_str());
}

void RunDatabaseHeader(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    ReadHeader(data, size);
    Probe(data, size);
}

// A description file with a default header, little-endian.
std::vector<qmx::fuzz::Bytes> Seeds()
{
    qmx::fuzz::InitializeEngine();
    const smart_ptr<qmx::File_RAM> file = qmx::fuzz::MemoryFile();
    file->Create();
    file->put_Pos(DatabaseHeader::kFileOffset);
    DatabaseHeader header;
    header.put_EncryptionString("12345678", 8);
    header.Write(file, false);
    file->Close();
    qmx::fuzz::Bytes image = qmx::fuzz::ImageOf(file);
    // Cuts or zero-fills the image to end right after the header: 1024 + 80 = 1104 bytes.
    image.resize(DatabaseHeader::kFileOffset + DatabaseHeader::kSize);
    return {image};
}

} // namespace

ZK_FUZZ_HARNESS(database_header, RunDatabaseHeader, Seeds)
