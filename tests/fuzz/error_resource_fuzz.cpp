// The message-resource loader over any document: it must end in a message set or
// an xException, and every stored message must be a terminated copy no longer
// than the document.
//
// Input layout: the whole input is the engine's resource file.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/errors/ErrorMap.h"
#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/text/String.h"
#include "engine/startup/ErrorResource.h"
#include "engine/startup/ZelkovaInit.h"
#include "tests/fuzz/FuzzHarness.h"

namespace
{

void LoadDocument(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    char pattern[] = "/tmp/zk_fuzz_resources_XXXXXX";
    if (!mkdtemp(pattern))
        return;
    const std::string folder = std::string(pattern) + "/";
    const std::string path = folder + "kernel_errors.xml";
    if (FILE* file = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    qmx::Zelkova_SetZComponents(folder.c_str());
    try
    {
        qmx::LoadErrorResourceFile(qmx::String("kernel_errors.xml"),
                                   static_cast<qmx::ErrorEntry* (*)(uint32_t)>(qmx::FindErrorEntry));
    }
    catch (const qmx::xException&)
    {
    }
    for (uint32_t i = 0; i < qmx::GetErrorMapSize(); ++i)
        if (const qmx::UChar* message = qmx::GetErrorMapEntry(i)->message)
        {
            size_t units = 0;
            while (message[units] != 0)
                ++units;
            if (units > size)
                qmx::fuzz::Finding("a message longer than the document");
        }
    qmx::FreeErrorResource();
    qmx::gComponentsPath = nullptr;
    unlink(path.c_str());
    rmdir(pattern);
}

std::vector<qmx::fuzz::Bytes> Seeds()
{
    const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GROUP><SQLCLASS><SQLSTATE code=\"59502\">"
                                 "<MESSAGE>File not found: %S</MESSAGE></SQLSTATE></SQLCLASS></GROUP>\n";
    return {qmx::fuzz::Bytes(document.begin(), document.end())};
}

} // namespace

ZK_FUZZ_HARNESS(error_resource, LoadDocument, Seeds)
