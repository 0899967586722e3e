/*
 * Gives callers one shared table of libjpeg functions from a function-local static, constructed
 * thread-safely by the first Jpeg() call.
 */
#include "base/pictures/JpegLibrary.h"

namespace qmx
{

namespace
{

void BindJpeg(PictureSymbols& symbols, JpegFunctions& functions)
{
    ZK_JPEG_FUNCTIONS(ZK_BIND_PICTURE_FUNCTION)
}

} // namespace

const JpegFunctions& Jpeg()
{
    static PictureLibrary<JpegFunctions> library("JPEG", ZK_JPEG_SONAME, BindJpeg);
    return library.Get();
}

} // namespace qmx
