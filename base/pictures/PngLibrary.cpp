/*
 * Keeps one table of libpng functions for the process, filled when Png is first called.
 */
#include "base/pictures/PngLibrary.h"

namespace qmx
{

namespace
{

void BindPng(PictureSymbols& symbols, PngFunctions& functions)
{
    ZK_PNG_FUNCTIONS(ZK_BIND_PICTURE_FUNCTION)
}

} // namespace

const PngFunctions& Png()
{
    static PictureLibrary<PngFunctions> library("PNG", ZK_PNG_SONAME, BindPng);
    return library.Get();
}

} // namespace qmx
