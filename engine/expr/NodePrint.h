// The print helpers with which every node writes its dump lines.
//
// A line is: the stream's WriteIndent, the text, one newline character. None of
// these helpers changes the indentation; a node that has children calls
// IndentRight before them and IndentLeft after them.
#pragma once

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/text/UChar.h"

namespace qmx
{

class I_Node;
class I_OStream;
class String;

using NameArray = ArrayOfPtrs<String*>;

// A line with the text; an empty text or a null pointer gives an indented empty line.
void print(I_OStream& stream, const String* text);
// Nothing for an empty text; else a line with the text.
void print(I_OStream& stream, const String& text);
// As print(String&) of the converted text.
void print(I_OStream& stream, const char* text);
// A line with the zero-terminated text; a null pointer gives an indented empty line.
void print(I_OStream& stream, const UChar* text);
// A line: the label, " = ", the value as a signed 32-bit decimal.
void print(I_OStream& stream, int value, const String& label);
void print(I_OStream& stream, int value, const char* label);
// Nothing at all when the value is 0; else as print with a label.
void printIf(I_OStream& stream, int value, const String& label);
// A line with the value in decimal.
void print(I_OStream& stream, int value);
// Nothing at all when the value equals 0.0 (so a NaN is written); else a line with
// the value as the stream writes a double.
void printDouble(I_OStream& stream, double value);
// Nothing for a null node; else the node's own Dump.
void print(I_OStream& stream, const smart_ptr<I_Node>& node);
// print(String*) of every name, first to last; nothing for a null array.
void print_array(I_OStream& stream, const smart_ptr<NameArray>& names);

} // namespace qmx
