// The interfaces that plug-ins implement. A plug-in library exports, unmangled,
//     extern "C" void _Initialize(qmx::smart_ptr<qmx::I_PluginHost> host);
// and registers its plug-in objects with the host during that call. The only kind
// the engine understands is the value plug-in, which adds a value class for a type
// code to the value factory of libzbase.
//
// Slot order after the five operations of I_Unknown is the numbering below.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/values/ValueFactory.h"

namespace qmx
{

constexpr uint32_t kPluginKind_Value = 2;

class I_Plugin : public I_Unknown
{
public:
    /* 1*/ virtual uint32_t get_Kind() const = 0;
    // What the plug-in tells about itself, for the host application; the engine
    // itself never asks. Texts are zero-terminated UTF-8 living as long as the plug-in.
    /* 2*/ virtual const char* get_Name() const = 0;
    /* 3*/ virtual const char* get_Vendor() const = 0;
    /* 4*/ virtual uint32_t get_Version() const = 0;
    /* 5*/ virtual const char* get_Description() const = 0;
};

// A plug-in of kind 2.
class I_Plugin_Value : public I_Plugin
{
public:
    // The type code its values report.
    /* 6*/ virtual uint32_t get_TypeCode() const = 0;
    // Makes its values, as RegisterValue takes it.
    /* 7*/ virtual ValueFactory get_Factory() const = 0;
};

} // namespace qmx
