/*
 * Writes dump lines to an output stream and keeps no state between calls. The overloads taking a
 * String pointer, a UChar pointer or a number write the indent, the content and the newline; the
 * String reference and char overloads and printIf filter or convert first, then hand on to one of
 * those. The node overload leaves the writing to the node's Dump.
 */
#include "engine/expr/NodePrint.h"

#include <cstdint>

#include "base/io/I_Stream.h"
#include "base/text/String.h"
#include "engine/expr/I_Node.h"

namespace qmx
{

namespace
{

void PutText(I_OStream& stream, const String& text)
{
    // An empty text makes no put call, so the stream gets only positive counts from here; -1 is
    // what this code passes for zero-terminated text.
    const int32_t length = text.length();
    if (length > 0)
        stream.put(text.c_str(), length);
}

void EndLine(I_OStream& stream)
{
    stream.put('\n');
}

} // namespace

void print(I_OStream& stream, const String* text)
{
    stream.WriteIndent();
    if (text)
        PutText(stream, *text);
    EndLine(stream);
}

void print(I_OStream& stream, const String& text)
{
    if (text.isEmpty())
        return;
    print(stream, &text);
}

void print(I_OStream& stream, const char* text)
{
    // The temporary String selects the reference overload, so an empty text writes no line, unlike
    // the UChar overload.
    print(stream, String(text));
}

void print(I_OStream& stream, const UChar* text)
{
    stream.WriteIndent();
    if (text && *text)
        stream.put(text, -1);
    EndLine(stream);
}

void print(I_OStream& stream, int value, const String& label)
{
    stream.WriteIndent();
    PutText(stream, label);
    stream.put(" = ", -1);
    stream.put(static_cast<int32_t>(value));
    EndLine(stream);
}

void print(I_OStream& stream, int value, const char* label)
{
    print(stream, value, String(label));
}

void printIf(I_OStream& stream, int value, const String& label)
{
    if (value != 0)
        print(stream, value, label);
}

void print(I_OStream& stream, int value)
{
    stream.WriteIndent();
    stream.put(static_cast<int32_t>(value));
    EndLine(stream);
}

void printDouble(I_OStream& stream, double value)
{
    if (value == 0.0)
        return;
    stream.WriteIndent();
    stream.put(value);
    EndLine(stream);
}

void print(I_OStream& stream, const smart_ptr<I_Node>& node)
{
    if (node)
        node->Dump(stream);
}

void print_array(I_OStream& stream, const smart_ptr<NameArray>& names)
{
    if (!names)
        return;
    const uint32_t count = names->get_Count();
    // Positions are 1-based, hence the inclusive bound. Items are String pointers and select the
    // pointer overload, so a null or empty name still takes up a line.
    for (uint32_t i = 1; i <= count; ++i)
        print(stream, names->get_ItemAt(i));
}

} // namespace qmx
