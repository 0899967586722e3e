// The settings that the text exporter and importer read from their property
// container: an absent setting (or no container) leaves the value as it was.
#pragma once

#include <string>

namespace qmx
{

class I_PropertyContainer;
class String;

void ReadStringSetting(const I_PropertyContainer* properties, const char* key, String& value);
void ReadBoolSetting(const I_PropertyContainer* properties, const char* key, bool& value);

// An encoding name as 8-bit text; units outside ASCII become '?', which no
// encoding name holds.
std::string EncodingNameA(const String& name);

} // namespace qmx
