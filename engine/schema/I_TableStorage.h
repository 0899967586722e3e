// qmx::I_TableStorage: where a table keeps its records and makes its files. Only what
// the storage and index layers ask of it is declared so far.
#pragma once

#include <cstdint>

#include "base/object/Enumerations.h"
#include "base/object/I_Unknown.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_File;
enum EEmbeddedFileKind : int16_t;
enum EStorageType : int32_t;

class I_TableStorage : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_TableStorage;

    // The table's files exist.
    virtual bool get_Exists() const = 0;
    // Record slots, deleted ones included.
    virtual uint32_t get_PhysicalRecordCount() const = 0;
    virtual bool get_IsReadOnly() const = 0;
    // kStorage_Disk or kStorage_RAM (kStorage_Default only before the table knows).
    virtual EStorageType get_StorageType() const = 0;
    // The table's embedded file of that kind and number, made when missing, in the
    // volume the storage chooses for the kind; `storage` kStorage_Default means the
    // table's own volume kind, kStorage_RAM a RAM file. `inTemporaryVolume` puts a new
    // index of a read-only database into its temporary volume; `forceTemporary` puts
    // the file into the temporary volume whatever the table is.
    virtual smart_ptr<I_File> MakeNewFile(EEmbeddedFileKind kind, uint16_t number, EStorageType storage,
                                          bool inTemporaryVolume, bool forceTemporary) = 0;
    // kTblResultTable for the record storage of a query result, whose record has no
    // RecID and OID fields; storages that do not say are those of stored tables.
    virtual ETableKind get_TableKind() const { return kTblDefault; }
};

} // namespace qmx
