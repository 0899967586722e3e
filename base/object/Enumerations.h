// Enumerations shared by the engine, the SQL layer, dumps and the client. Their
// numbers are stored in database files and sent between the libraries, so a
// number never changes; the texts they print as live in base/text/EnumNames.h.
#pragma once

#include <cstdint>

namespace qmx
{

// Which parts of a database share one file: Dsc description, Dat data, Blb BLOBs,
// Ind indexes; parts written together share a file, '_' separates files.
enum DbMode : int32_t
{
    kDscDatBlbInd = 1,
    kDsc_DatBlbInd = 2,
    kDsc_DatBlb_Ind = 3,
    kDsc_Dat_Blb_Ind = 4,
    kDscDatBlb_Ind = 5,
    kDscDat_Blb_Ind = 6,
    kDscDatInd_Blb = 7,
    kDsc_DatInd_Blb = 8
};

enum EStorageType : int32_t
{
    kStorage_Default = 0,
    kStorage_Disk = 1,
    kStorage_RAM = 2
};

// Order of the three numbers of a date.
enum EDateFormat : int32_t
{
    kMDY = 0,
    kDMY = 1,
    kYMD = 2,
    kMYD = 3,
    kDYM = 4,
    kYDM = 5
};

// 0 is a kind left unspecified and is treated as permanent.
enum ETableKind : int32_t
{
    kTblDefault = 0,
    kTblPermanent = 1,
    kTblSystem = 2,
    kTblResultTable = 3
};

// Rule applied to linked records when a record is deleted.
enum EOnDeletion : int32_t
{
    kOnDelete_SetNull = 1,
    kOnDelete_Cascade = 2,
    kOnDelete_Restrict = 3,
    kOnDelete_Default = 4
};

// Rule applied to linked records when a key changes.
enum EOnUpdate : int32_t
{
    kOnUpdate_SetNull = 1,
    kOnUpdate_Cascade = 2,
    kOnUpdate_Restrict = 3,
    kOnUpdate_Default = 4
};

// Which way a link of a table to itself is followed: from a record of the left
// side to its right-side partners, or back.
enum ERecursionDirection : int32_t
{
    kToChild = 0,
    kToParent = 1
};

enum ELinkKind : int32_t
{
    kLinkKind_ObjectPtr = 0,  // an ObjectPtr field
    kLinkKind_ObjectsPtr = 1, // an ObjectsPtr field
    kLinkKind_Binary = 2,
    kLinkKind_OnValues = 3, // key field to referencing field (foreign keys)
    kLinkKind_Predicate = 4
};

// How much a Diagnose report tells; higher writes more.
enum EVerboseLevel : int32_t
{
    kVerbose_None = 0,
    kVerbose_Low = 1,
    kVerbose_Normal = 2,
    kVerbose_High = 3,
    kVerbose_VeryHigh = 4
};

} // namespace qmx
