// Text routines for the pzu_ pointers of libzbase, standing in for the engine's
// ICU-based ones. 8-bit text is ISO-8859-1 (each byte is one unit), so "the default
// converter" of the 8-bit forms maps bytes one to one; case folding, upper-casing and
// the character classes know ASCII only. Wide characters are UTF-32.
#pragma once

namespace qmx
{
namespace test
{

// Stores every routine of this file into its pzu_ / p... pointer.
void InstallTestTextRoutines();

} // namespace test
} // namespace qmx
