#include "engine/exchange/XNode.h"

#include "base/io/I_Stream.h"

namespace qmx
{

namespace
{

// The entity or character reference written for `unit`, made in `buffer` when it is
// a reference; null for a unit written as it is.
const char16_t* EntityOf(UChar unit, bool attribute, char16_t (&buffer)[7])
{
    switch (unit)
    {
    case u'&':
        return u"&amp;";
    case u'<':
        return u"&lt;";
    case u'>':
        return u"&gt;";
    case u'"':
        return attribute ? u"&quot;" : nullptr;
    case u'\t':
    case u'\n':
    case u'\r':
        return nullptr;
    default:
        break;
    }
    if (unit >= 0x20)
        return nullptr;
    static const char16_t kHex[] = u"0123456789ABCDEF";
    const char16_t reference[7] = {u'&', u'#', u'x', kHex[unit >> 4], kHex[unit & 0xF], u';', 0};
    for (int i = 0; i < 7; ++i)
        buffer[i] = reference[i];
    return buffer;
}

} // namespace

XNode::XNode(I_XNode* parent, const String& name) : mParent(parent), mName(name) {}

uint32_t XNode::get_JoinColumnIndex() const
{
    return mParent ? mParent->get_JoinColumnIndex() : 0;
}

void XNode::WriteEscaped(I_OStream& stream, const String& text, bool attribute)
{
    const UChar* units = text.c_str();
    const int32_t length = text.length();
    int32_t plain = 0; // the first unit not yet written
    char16_t buffer[7];
    for (int32_t i = 0; i < length; ++i)
    {
        const char16_t* entity = EntityOf(units[i], attribute, buffer);
        if (!entity)
            continue;
        if (i > plain)
            stream.put(units + plain, i - plain);
        stream.put(entity, -1);
        plain = i + 1;
    }
    if (length > plain)
        stream.put(units + plain, length - plain);
}

} // namespace qmx
