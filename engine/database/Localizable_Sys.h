// qmx::Localizable_Sys: the one process-wide localizable, used where no database,
// table or field is at hand (values without a field, string routines without a
// collator, 8-bit text converted with "the default converter").
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/schema/Localizable_Imp.h"

namespace qmx
{

// A root with the default locale and collator; its I/O converter is the platform's
// default converter, its own. Its storage is never swapped.
class Localizable_Sys final : public Localizable_Imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    Localizable_Sys();

    const INTERFACE_ITEM* GetInterfaceTable() const;

    bool get_NeedSwap() const override { return false; }
};

// The system localizable, built on the first call and released at process exit;
// each call gives the caller a reference of its own. The factory that the binding
// installs into libzbase.
smart_ptr<I_Localizable> GetLocalizableSys_icu();

} // namespace qmx
