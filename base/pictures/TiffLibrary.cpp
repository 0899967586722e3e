/*
 * Keeps libtiff's function table in one function-local static, so the first Tiff() call opens the
 * library and later calls share it.
 */
#include "base/pictures/TiffLibrary.h"

namespace qmx
{

namespace
{

void BindTiff(PictureSymbols& symbols, TiffFunctions& functions)
{
    ZK_TIFF_FUNCTIONS(ZK_BIND_PICTURE_FUNCTION)
}

} // namespace

const TiffFunctions& Tiff()
{
    static PictureLibrary<TiffFunctions> library("TIFF", ZK_TIFF_SONAME, BindTiff);
    return library.Get();
}

} // namespace qmx
