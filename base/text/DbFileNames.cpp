/*
 * Builds a database's file names by joining one base path to extensions held in static buffers.
 * The setters go through Set, which picks the given text or the built-in one, and then Store,
 * which copies it into the buffer. MakeDbFileNames reads only the buffers, not the built-in texts,
 * so SetDefaultExtentions or the setters have to run before it. Nothing here locks, so a setter
 * must not run alongside MakeDbFileNames.
 */
#include "base/text/DbFileNames.h"

#include <string>

#include "base/text/Converters.h"
#include "base/text/String.h"
#include "base/text/TextRoutines.h"

namespace qmx
{

namespace
{

// 31 units of extension and the terminator.
constexpr int32_t kExtCapacity = 32;

struct ExtSetting
{
    UChar text[kExtCapacity];
    const UChar* builtIn;
};

ExtSetting sDescriptionExt = {{}, u".zdb"};
ExtSetting sDataExt = {{}, u".dat"};
ExtSetting sBlobsExt = {{}, u".blb"};
ExtSetting sIndexExt = {{}, u".ind"};
UChar sTemporaryExt[kExtCapacity] = {};

// Needs a non-null ext and a buffer of kExtCapacity units. "dat" is stored as ".dat"; a 40-unit
// text without a leading dot keeps its first 30 units behind the added one.
void Store(UChar* setting, const UChar* ext)
{
    const int32_t last = kExtCapacity - 1;
    int32_t n = 0;
    if (ext[0] != u'.')
        setting[n++] = u'.';
    for (; n < last && *ext; ++ext)
        setting[n++] = *ext;
    setting[n] = 0;
}

void Set(ExtSetting& setting, const UChar* ext)
{
    Store(setting.text, ext && *ext ? ext : setting.builtIn);
}

void Set(ExtSetting& setting, const char* ext)
{
    // Store copies the units, so the converted text need only live until this function returns.
    const StToUTF16 wide(ext, -1, static_cast<const char*>(nullptr));
    Set(setting, wide.u_str());
}

// The first `baseLength` units of `path` followed by the extension.
void MakeName(const String& path, int32_t baseLength, const UChar* ext, String* name)
{
    if (!name)
        return;
    name->setTo(path.getBuffer(), baseLength);
    *name += ext;
}

} // namespace

bool ExtRequired()
{
    return true;
}

void SetVolumeDescriptionExt(const UChar* ext)
{
    Set(sDescriptionExt, ext);
}

void SetVolumeDescriptionExt(const char* ext)
{
    Set(sDescriptionExt, ext);
}

void SetVolumeDataExt(const UChar* ext)
{
    Set(sDataExt, ext);
}

void SetVolumeDataExt(const char* ext)
{
    Set(sDataExt, ext);
}

void SetVolumeBlobsExt(const UChar* ext)
{
    Set(sBlobsExt, ext);
}

void SetVolumeBlobsExt(const char* ext)
{
    Set(sBlobsExt, ext);
}

void SetVolumeIndexExt(const UChar* ext)
{
    Set(sIndexExt, ext);
}

void SetVolumeIndexExt(const char* ext)
{
    Set(sIndexExt, ext);
}

void SetExtensions(const UChar* description, const UChar* data, const UChar* blobs, const UChar* index)
{
    SetVolumeDescriptionExt(description);
    SetVolumeDataExt(data);
    SetVolumeBlobsExt(blobs);
    SetVolumeIndexExt(index);
}

void SetExtensions(const char* description, const char* data, const char* blobs, const char* index)
{
    SetVolumeDescriptionExt(description);
    SetVolumeDataExt(data);
    SetVolumeBlobsExt(blobs);
    SetVolumeIndexExt(index);
}

void SetDefaultExtentions()
{
    SetVolumeDescriptionExt(u".zdb");
    SetVolumeDataExt(u".dat");
    SetVolumeIndexExt(u".ind");
    SetVolumeBlobsExt(u".blb");
    // No setter reaches the temporary extension, so it stays empty until this line runs.
    Store(sTemporaryExt, u".tmp");
}

void MakeDbFileNames(const String& path, String* description, String* data, String* blobs, String* index,
                     String* temporary)
{
    // With the default extensions, "/data/shop.ZDB" has its last dot at index 10, so the base is
    // "/data/shop" and the data name "/data/shop.dat".
    int32_t baseLength = path.length();
    const int32_t dot = path.reverseFind(u'.');
    // Only the tail from the last dot is compared, so a description extension holding a second dot
    // never matches and the whole path is kept.
    if (dot >= 0 && pzu_stricmp_uu(path.getBuffer() + dot, sDescriptionExt.text) == 0)
        baseLength = dot;

    MakeName(path, baseLength, sDescriptionExt.text, description);
    MakeName(path, baseLength, sDataExt.text, data);
    MakeName(path, baseLength, sBlobsExt.text, blobs);
    MakeName(path, baseLength, sIndexExt.text, index);
    MakeName(path, baseLength, sTemporaryExt, temporary);
}

} // namespace qmx
