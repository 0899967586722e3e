// The names under which the property statements show a date format and a collation
// attribute value, as text and as a text constant that a GET PROPERTY row holds.
// A value without a name throws xDataSQLError ERR_INVALID_PARAMETER_VALUE (0x22023)
// without parameters: date formats other than kMDY, kDMY and kYMD, and collation
// attribute values other than ICU's named ones.
#pragma once

#include "base/object/smart_ptr.h"
#include "base/text/String.h"

namespace qmx
{

class ENode;

namespace zsql
{

String ChooseDateFormatStr(int format);
smart_ptr<ENode> ChooseDateFormat(int format);

String ChooseAttributeStr(int value);
smart_ptr<ENode> ChooseStrengthAttribute(int value);

} // namespace zsql
} // namespace qmx
