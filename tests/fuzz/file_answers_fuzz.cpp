// The readers of files that a server sends: inside an answer (GetFile: u64
// length, then the bytes), as a server of protocol 3.0 sends a dump and a
// diagnosis report, and as chunk packets before the final answer (ReceiveFile:
// command 15, u32 chunk length, u64 bytes remaining, the bytes; each answered), as
// a 3.5.2 server sends a dump. A database proxy (remote id 7) asks for an XML dump
// and then for a report into files of a scratch folder, which are removed again.
//
// Input layout: one byte (even: a "3.5.2" server, odd: a "3.0" one), then the
// answers as they arrive after the login. The receive limit is 1 MiB.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "remote/packets/FileTransfer.h"
#include "remote/packets/Packet.h"
#include "remote/proxies/ZC_Database.h"
#include "tests/fuzz/FuzzClient.h"
#include "tests/fuzz/FuzzHarness.h"

namespace
{

using qmx::smart_ptr;
namespace fs = std::filesystem;

const fs::path& ScratchFolder()
{
    static const fs::path folder = []
    {
        const fs::path made = fs::temp_directory_path() / ("zk_fuzz_files_" + std::to_string(::getpid()));
        fs::create_directories(made);
        return made;
    }();
    return folder;
}

smart_ptr<qmx::I_Location> FileIn(const fs::path& folder, const char* name)
{
    return smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation((folder / name).string().c_str()));
}

void ReadFileAnswers(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    if (size == 0)
        return;
    qmx::put_ReceiveLimit(1u << 20);
    const smart_ptr<qmx::ZC_Connection> connection =
        qmx::fuzz::LoggedInConnection(qmx::fuzz::Bytes(data + 1, data + size), data[0] & 1 ? "3.0" : "3.5.2");
    if (!connection)
        return;
    const fs::path& folder = ScratchFolder();
    {
        smart_ptr<qmx::ZC_Database> database(new qmx::ZC_Database);
        database->put_RemoteID(7);
        database->put_Connection(connection.get());
        try
        {
            database->Dump(FileIn(folder, "dump.xml"), 2, qmx::kDumpStructure, true, qmx::kOS_MacOS, "UTF-8");
        }
        catch (const qmx::xException&)
        {
        }
        try
        {
            if (connection->get_ID() != 0)
                database->Diagnose(FileIn(folder, "report.txt"), qmx::kVerbose_Normal);
        }
        catch (const qmx::xException&)
        {
        }
    }
    connection->Close(false);
    for (const fs::directory_entry& file : fs::directory_iterator(folder))
        fs::remove(file.path());
}

qmx::fuzz::Bytes Chunk(const std::string& bytes, uint64_t remaining)
{
    return qmx::fuzz::Answer(
        [&](qmx::PacketSnd& answer)
        {
            answer.put_ULongParam(static_cast<uint32_t>(bytes.size()));
            answer.put_ULLongParam(remaining);
            answer.put_BinaryParam(bytes.data(), static_cast<uint32_t>(bytes.size()));
        },
        qmx::kFileChunkCommand);
}

// A dump in chunks (one, two, none) and inline, each followed by a report.
std::vector<qmx::fuzz::Bytes> Answers()
{
    qmx::fuzz::InitializeEngine();
    using qmx::PacketSnd;
    using qmx::fuzz::Answer;
    const qmx::fuzz::Bytes ok = Answer([](PacketSnd&) {});
    const auto inlineFile = [](const std::string& bytes, bool verdict)
    {
        return Answer(
            [&](PacketSnd& answer)
            {
                if (verdict)
                    answer.put_BoolParam(true);
                answer.put_ULLongParam(bytes.size());
                answer.put_BinaryParam(bytes.data(), static_cast<uint32_t>(bytes.size()));
            });
    };
    const qmx::fuzz::Bytes report = inlineFile("report: no damage", true);
    const auto seed = [](uint8_t kind, const qmx::fuzz::Bytes& script)
    {
        qmx::fuzz::Bytes all{kind};
        all.insert(all.end(), script.begin(), script.end());
        return all;
    };
    return {seed(0, qmx::fuzz::Script({Chunk("<db/>", 0), ok, report})),
            seed(0, qmx::fuzz::Script({Chunk("<db>", 3), Chunk("</>", 0), ok, report})),
            seed(0, qmx::fuzz::Script({Chunk("", 0), ok, report})),
            seed(1, qmx::fuzz::Script({inlineFile("<db/>", false), report}))};
}

} // namespace

ZK_FUZZ_HARNESS(file_answers, ReadFileAnswers, Answers)
