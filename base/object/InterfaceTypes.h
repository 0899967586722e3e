// Declarations of the types that the public object interfaces (databases, tables,
// fields, links, index styles, tasks) name in their operations, so that those
// headers stay free of the subsystems that define them.
//
// Some enumerations are declared opaque with a fixed 32-bit underlying type; the
// header that gives their enumerators (base/object/Enumerations.h) declares them
// with the same `: int32_t`. The others are given here with their values. Their
// numbers travel between the libraries (the client sends them as 16-bit values), so
// a number never changes once given.
#pragma once

#include <cstdint>

namespace qmx
{

class String;
class I_Value;
class I_PropertyContainer;
class I_Location;
class I_Disk_Location;
class I_OStream;
class I_ForeignPlugin;
class EncryptionKey;
class Set;
class BitSet;
class ArraySet;
class Range;
class SortOrder;
struct DTFormat;
template <class T> class ArrayOfSmartPtrs;

// The search mode of every field search; the answer is the same either way.
enum ESearch : int32_t
{
    kSearch_Indexed = 0, // use the field's index when it has one, else scan its values
    kSearch_Scan = 1     // scan the field's values
};
// Why a field's value is taken (the field's put_IsNull, get_Value and SetBlank and
// the table's SetBlank).
enum EValueAccess : int32_t
{
    kValueAccess_Completion = 1, // to fill a new record
    kValueAccess_ForChange = 2   // to change the current record: a clean field keeps its value from before
};
// How much a Diagnose report tells.
enum EVerboseLevel : int32_t;
// The direction in which a link of a table to itself is followed.
enum ERecursionDirection : int32_t;
// Which parts of a database or table a dump writes; a loader carries kDumpNone.
enum EDumpData : int32_t
{
    kDumpNone = -1,
    kDumpStructure = 1,
    kDumpStructureAndData = 2,
    kDumpData = 3
};
// The line ends of a formatted dump: LF for 0, 1 and 3, CR LF for 2, none for any
// other value.
enum OS_Type : int32_t
{
    kOS_Default = 0,
    kOS_MacOS = 1,
    kOS_Windows = 2,
    kOS_Unix = 3
};
// Picture formats; also the values that the engine stores as a picture field's type.
enum PictType : int32_t
{
    kPictType_Unknown = 0, // not recognised
    kPictType_PICT = 1,
    kPictType_BMP = 10, // a DIB held as a BMP file image
    kPictType_JPEG = 20,
    kPictType_TIFF = 21
};

} // namespace qmx
