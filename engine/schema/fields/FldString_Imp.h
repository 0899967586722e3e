// qmx::FldString_Imp: the string side that the String, VarChar and Text fields mix in
// beside the field base and the locale mix-in: indexing by words (flag 0x0008 of the
// field's storage), the field's index style, and the conversion value, the work value
// that holds the field's text in its storage encoding on its way to and from the
// column.
//
// The mix-in reaches its field through its own QueryInterface (651 I_FieldEx, 1004
// I_Localizable), which the concrete field class answers.
#pragma once

#include <cstdint>

#include "base/io/Property.h"
#include "base/object/I_TypedFields.h"
#include "base/object/noncopyable.h"
#include "base/object/smart_ptr.h"
#include "engine/index/text/ConvertValue.h"

namespace qmx
{

class I_Converter;
class I_FieldEx;
class I_Index;
class I_IndexStyle;
class Value_string;

// The index-style option of indexing by words: "bywords", true.
class Prop_ByWords : public PropertyBoolean
{
public:
    Prop_ByWords();
};

// Whether the first volume of the field's database has the other byte order; false
// outside a database.
bool FirstVolumeNeedsSwap(const I_FieldEx& field);

class FldString_Imp : public I_FldString, public noncopyable
{
public:
    FldString_Imp() = default;
    // The style goes before the conversion value.
    ~FldString_Imp() override;

    bool get_IndexByWords() const override;
    // Prepares the style for the new setting, changes flag 0x0008, stores "ByWords"
    // and rebuilds an indexed field's index.
    void put_IndexByWords(bool byWords) override;
    // Whether the field's value holds 8-bit text.
    bool get_IsSingleByte() const override;
    // The starts-with, ends-with and contains searches: through the index in mode 0
    // ("FIND INDEXED" + 1), else by a scan under the field's collation. Null when
    // nothing matched, and at once for a pattern longer than a String field's values.
    smart_ptr<BitSet> FindStartsWith(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                     ESearch search) const override;
    smart_ptr<BitSet> FindEndsWith(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                   ESearch search) const override;
    smart_ptr<BitSet> FindContains(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                   ESearch search) const override;
    // The words of the text as the field's index splits them; empty without an index.
    String SplitToWords(const String& text) override;

    // The value to store for `value`: without a storage converter the value itself;
    // otherwise the conversion value holding the value's text in the storage
    // encoding, cut at the last whole character that fits the column's slot (a
    // character is never stored in part). A NULL value gives a NULL conversion value.
    const Value_string* ConvertToStorageEncoding(const Value_string* value);
    // A field without a style of its own gets the temporary style "_tmp_<table
    // ID>_<field ID>" of its database; the style then carries "bywords" exactly when
    // `byWords`.
    void PrepareIndexStyle(bool byWords);

    const smart_ptr<I_IndexStyle>& get_StringIndexStyle() const { return mIndexStyle; }
    void put_StringIndexStyle(const smart_ptr<I_IndexStyle>& style);
    const smart_ptr<Value_string>& get_ConvertValue() const { return mConvertValue; }
    void put_ConvertValue(const smart_ptr<Value_string>& value);

private:
    using IndexTextSearch = smart_ptr<BitSet> (I_Index::*)(const smart_ptr<const I_Value>&, uint32_t);

    I_FieldEx* Field() const;
    template <class Predicate>
    smart_ptr<BitSet> FindText(const smart_ptr<const I_Value>& pattern, const smart_ptr<const BitSet>& selection,
                               ESearch search, IndexTextSearch find) const;

    smart_ptr<Value_string> mConvertValue;
    smart_ptr<I_IndexStyle> mIndexStyle;
};

} // namespace qmx
