// The parser events that a dumper hands to the active element handler, in UTF-16:
//   start: (user data, element name, attributes) where the attributes are name,
//          value, name, value, ... ended by a null entry;
//   end:   (user data, element name);
//   text:  (user data, units, count); the units are not terminated.
// A null handler means that the events of its kind are not reported.
#pragma once

#include <cstdint>

#include "base/text/UChar.h"

namespace qmx
{

using XmlStartHandler = void (*)(void* userData, const UChar* name, const UChar** attributes);
using XmlEndHandler = void (*)(void* userData, const UChar* name);
using XmlTextHandler = void (*)(void* userData, const UChar* text, int32_t length);

struct XmlCallbacks
{
    XmlStartHandler start = nullptr;
    XmlEndHandler end = nullptr;
    XmlTextHandler text = nullptr;
    void* userData = nullptr;
};

} // namespace qmx
