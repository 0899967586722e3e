// The file names of a database: one base path, one extension per part.
//
// Five process-wide extension settings (description, data, BLOBs, indexes and
// temporary data) are kept as UTF-16 texts of at most 31 units, each beginning
// with '.'; they are empty until set. The engine sets the defaults once at
// start-up (".zdb", ".dat", ".blb", ".ind", ".tmp"); the host may change the first
// four afterwards. The settings are unguarded: they are written during start-up.
#pragma once

#include "base/text/UChar.h"

namespace qmx
{

class String;

// True: the description file name always carries the description extension.
bool ExtRequired();

// A null or empty text restores the part's built-in default; a text without a
// leading '.' gets one; the stored text is cut to 31 units, the '.' included.
// The 8-bit forms widen the text with the default converter first.
void SetVolumeDescriptionExt(const UChar* ext);
void SetVolumeDescriptionExt(const char* ext);
void SetVolumeDataExt(const UChar* ext);
void SetVolumeDataExt(const char* ext);
void SetVolumeBlobsExt(const UChar* ext);
void SetVolumeBlobsExt(const char* ext);
void SetVolumeIndexExt(const UChar* ext);
void SetVolumeIndexExt(const char* ext);

// The four setters above, in the order description, data, BLOBs, index.
void SetExtensions(const UChar* description, const UChar* data, const UChar* blobs, const UChar* index);
void SetExtensions(const char* description, const char* data, const char* blobs, const char* index);

// Description ".zdb", data ".dat", index ".ind", BLOBs ".blb", temporary ".tmp".
void SetDefaultExtentions();

// Fills each non-null output with the base of `path` followed by that part's
// extension as stored. The base is `path` without its last '.'-tail when that tail
// equals the description extension ignoring case, and the whole path otherwise
// (so "/data/shop.db2" gives "/data/shop.db2.zdb" and "/data.old/shop" keeps its
// whole text). Every requested name is made, whatever the database's mode.
void MakeDbFileNames(const String& path, String* description, String* data, String* blobs, String* index,
                     String* temporary);

} // namespace qmx
