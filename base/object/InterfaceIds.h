// Numeric interface ids. They are part of the binary contract between libzbase,
// libzcore, libzremote and the host: objects made by one are queried by the
// others, so a number never changes once given.
#pragma once

#include <cstdint>

namespace qmx
{

// Id 1 is special: the lookup answers it from the first row of a class's table, whatever id that
// row carries, so a class needs no row for it. Id 0 must never be given, because a row with id 0
// ends the table and the scan stops there before comparing.
constexpr uint32_t IID_I_Unknown = 1;
// The hundreds mostly follow the alphabet position of the letter after I_: A gives 1xx, C gives
// 3xx, and T, the 20th letter, gives 20xx. Only the number counts in a lookup, so a new id must
// differ from all the others, not merely fit the pattern.
constexpr uint32_t IID_I_Aspect = 100;
constexpr uint32_t IID_I_AspectHost = 101;
constexpr uint32_t IID_I_BreakIterator = 251;
// An object made of several stubs holds one such sub-object per stub. The table scan returns the
// first row with 301, so row order decides which one is answered.
constexpr uint32_t IID_I_Connectable = 301;
constexpr uint32_t IID_I_Connection = 302;
// Cursors derive from I_Table but have their own number. The table scan compares ids and knows no
// inheritance, so it finds 2001 on a cursor only through a row of its own.
constexpr uint32_t IID_I_Cursor = 303;
constexpr uint32_t IID_I_ClientInfo = 304;
constexpr uint32_t IID_I_Constrainable = 351;
constexpr uint32_t IID_I_Constraint = 352;
constexpr uint32_t IID_I_Consumer = 353;
constexpr uint32_t IID_I_Database = 401;
constexpr uint32_t IID_I_DatabaseInfo = 403;
constexpr uint32_t IID_I_DatabaseEx = 451;
constexpr uint32_t IID_I_DatabaseStorage = 452;
constexpr uint32_t IID_I_Dumpable = 453;
constexpr uint32_t IID_I_Dumper = 454;
// Numbered among the D ids, although I_SqlDatabase is 1905.
constexpr uint32_t IID_I_SqlDatabaseEx = 455;
constexpr uint32_t IID_I_Encryptable = 502;
constexpr uint32_t IID_I_ENode = 552;
constexpr uint32_t IID_I_Exporter = 553;
constexpr uint32_t IID_I_EncryptableEx = 554;
constexpr uint32_t IID_I_Field = 601;
constexpr uint32_t IID_I_File = 602;
constexpr uint32_t IID_I_FldBlob = 603;
constexpr uint32_t IID_I_FldObjectPtr = 604;
constexpr uint32_t IID_I_FldPicture = 606;
constexpr uint32_t IID_I_FldString = 607;
constexpr uint32_t IID_I_ForeignPlugin = 608;
constexpr uint32_t IID_I_FldApproximate = 609;
constexpr uint32_t IID_I_FieldEx = 651;
constexpr uint32_t IID_I_File_Embedded = 652;
constexpr uint32_t IID_I_FileIterator = 653;
constexpr uint32_t IID_I_FldStorage = 654;
constexpr uint32_t IID_I_FldStorageMaster = 655;
constexpr uint32_t IID_I_Goods = 751;
constexpr uint32_t IID_I_IndexStyle = 901;
constexpr uint32_t IID_I_IStream = 902;
constexpr uint32_t IID_I_Importer = 951;
constexpr uint32_t IID_I_Index = 952;
constexpr uint32_t IID_I_IndexIterator = 953;
constexpr uint32_t IID_I_Index_Page = 981;
// These L ids lie in 10xx rather than the 12xx of their letter, where I_LogicalFile is.
constexpr uint32_t IID_I_Link = 1001;
constexpr uint32_t IID_I_Link2 = 1002;
constexpr uint32_t IID_I_Location = 1003;
constexpr uint32_t IID_I_Localizable = 1004;
constexpr uint32_t IID_I_LogFile = 1005;
constexpr uint32_t IID_I_LinkOnValues = 1008;
constexpr uint32_t IID_I_LogicalFile = 1253;
constexpr uint32_t IID_I_Method = 1351;
constexpr uint32_t IID_I_Node = 1451;
constexpr uint32_t IID_I_OStream = 1501;
constexpr uint32_t IID_I_Property = 1601;
constexpr uint32_t IID_I_PropertyContainer = 1602;
constexpr uint32_t IID_I_Page_ByteSwapper = 1651;
constexpr uint32_t IID_I_PageFile = 1652;
constexpr uint32_t IID_I_PluginHost = 1654;
constexpr uint32_t IID_I_RecordBuffer = 1801;
constexpr uint32_t IID_I_Record = 1851;
constexpr uint32_t IID_I_Serializable = 1901;
constexpr uint32_t IID_I_Storage = 1902;
constexpr uint32_t IID_I_String = 1903;
constexpr uint32_t IID_I_StringFactory = 1904;
constexpr uint32_t IID_I_SqlDatabase = 1905;
constexpr uint32_t IID_I_SqlConnection = 1906;
constexpr uint32_t IID_I_Schema = 1951;
constexpr uint32_t IID_I_SchemaStorable = 1952;
constexpr uint32_t IID_I_SegmentMap = 1953;
constexpr uint32_t IID_I_SqlNode = 1954;
constexpr uint32_t IID_I_StoredProcedure = 1955;
constexpr uint32_t IID_I_SqlConnectionEx = 1956;
constexpr uint32_t IID_I_SM = 1981;
constexpr uint32_t IID_I_Table = 2001;
constexpr uint32_t IID_I_Task = 2002;
constexpr uint32_t IID_I_TaskManager = 2003;
constexpr uint32_t IID_I_TableEx = 2051;
constexpr uint32_t IID_I_TableSorter = 2052;
constexpr uint32_t IID_I_TableStorage = 2053;
constexpr uint32_t IID_I_TableStorage_Join = 2054;
constexpr uint32_t IID_I_Trigger = 2057;
// With a table of {2201, offset} and {0, 0}, ids 1 and 2201 both give that offset, while 2202
// reaches the end row and gives null.
constexpr uint32_t IID_I_Value = 2201;
constexpr uint32_t IID_I_ValueBinary = 2202;
constexpr uint32_t IID_I_ValueDate = 2203;
constexpr uint32_t IID_I_ValueDateTime = 2204;
constexpr uint32_t IID_I_ValueTime = 2205;
constexpr uint32_t IID_I_ValueApproximate = 2206;
constexpr uint32_t IID_I_Volume = 2251;
constexpr uint32_t IID_I_VolumeHeader = 2252;
constexpr uint32_t IID_I_VolumeHeaderCustom = 2253;
constexpr uint32_t IID_I_View = 2254;
constexpr uint32_t IID_I_XNode = 2451;

} // namespace qmx
