// qmx::ZC_ZBlob_imp<P>: the field layer of the BLOB-kind final classes (BLOB,
// Text, Picture). It replaces the remote ToFile, FromFile and Dump of the BLOB
// stub: a value goes between the current record of the field's page and a file on
// the client's own disk, and no file content ever crosses the connection.
//
//   ToFile    creates the file (an existing one is replaced) and writes the current
//             record's bytes into it at position 0, in one Write; an empty value or
//             a field without a page gives an empty file. The file never carries a
//             null marker.
//   FromFile  opens the file and makes its bytes, read in one Read, the current
//             record's value through WriteData (the field dirty; NULL when the file
//             is empty; nothing kept without a page). A file of 0xFFFFFFFF bytes or
//             more cannot be a value's u32 byte count: xInsufficientError 0x53502,
//             before anything is read.
//   Dump      writes nothing, sends nothing.
//
// File failures are xOSFileError from the file layer (a missing file:
// ERR_OS_FILE_NOT_FOUND 0x59502 with the path). The file is closed and released on
// every path; the field changes only after the whole file has been read, and a
// file that ToFile could not fill stays as far as it was written.
//
// A Text column holds text, not bytes: its page gives the BLOB operations nothing,
// and asking the server for a data size would only size a buffer that nothing
// fills. So a Text field's ToFile writes an empty file without asking the server,
// and its FromFile opens the file (with the same errors) and keeps nothing.
//
// Abstract: the final classes add the reference count and the interface table.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "base/io/I_Location.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Connection.h"
#include "base/object/I_TypedFields.h"
#include "base/object/smart_ptr.h"
#include "remote/fields/ZC_BinaryPolicies.h"
#include "remote/fields/ZC_Field_imp.h"

namespace qmx
{

namespace blobfile
{

// The value that `bytes` serves (none: an empty file) into a new file at `location`.
void ValueToFile(const smart_ptr<I_Disk_Location>& location, const I_FldBlob* bytes);
// The file at `location` into the value that `bytes` serves (none: opened, checked
// and closed, nothing kept).
void FileToValue(const smart_ptr<I_Disk_Location>& location, I_FldBlob* bytes);

} // namespace blobfile

template <class P> class ZC_ZBlob_imp : public ZC_Field_imp<P>
{
public:
    void ToFile(smart_ptr<I_Disk_Location> location) override { blobfile::ValueToFile(location, PageBytes()); }
    void FromFile(smart_ptr<I_Disk_Location> location) override { blobfile::FileToValue(location, PageBytes()); }
    void Dump(I_OStream&) override {}

protected:
    ZC_ZBlob_imp(uint32_t remoteID, smart_ptr<I_Connection> connection)
        : ZC_Field_imp<P>(remoteID, std::move(connection))
    {
    }

private:
    // The BLOB operations that serve the current record's bytes from the page; none
    // for a Text column.
    I_FldBlob* PageBytes()
    {
        if constexpr (std::is_base_of_v<ZC_Blob_BufferedPolicy, P>)
            return static_cast<ZC_Blob_BufferedPolicy*>(this);
        else
            return nullptr;
    }
};

} // namespace qmx
