// DATE, TIME and TIMESTAMP literals. Each keeps the literal text and its encoded
// value, parsed with the date format of the database it was prepared for (the
// format lives in the database, which outlives the tree); a text in the exchange
// form (base/values/ExchangeText.h: 2005-12-31, 07:30:05:250, the two joined by a
// blank) is read in that form whatever the format, so a dump's literals load into
// a database of any format.
//
// A literal is unparsed (value 0, no format) until it is built with a database or
// preprocessed in an environment that carries one; Preprocess parses again each
// time. Parse errors pass out unchanged (xValueError: 0x62501/0x62502 for dates,
// 0x62503/0x62504 for times, 0x62505/0x62506 for date-times); the format is set by
// then, and after a format mismatch the value is unchanged. An empty text leaves
// the value unchanged.
//
// Without a database, or with one that has no date format, Preprocess and
// CalculateValue throw xInternalError ERR_INTERNAL_INVALID_PARAMETER (0x99513)
// with the literal text; so does Assign on a literal that has no format yet.
#pragma once

#include <cstdint>

#include "base/object/I_Database.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "base/values/DateTimeEncoding.h"
#include "engine/expr/ENode_Const.h"

namespace qmx
{

// What the three literals share; Encoded is DateEncoded, TimeEncoded or DateTimeEncoded.
template <class Encoded> class ENode_DateTimeLiteral : public ENode_Const
{
public:
    using Parser = void (*)(const char* text, const DTFormat* format, Encoded& value);

    // The text becomes the source's text (its str_val for RecID 0, the empty text
    // when it gives none), parsed again with the format the literal has.
    void Assign(const smart_ptr<I_ENode>& source) override;
    // CalculateValue with the environment's database; the literal stays in the tree.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    // The literal text; nothing when it is empty.
    void DumpSelf(I_OStream& stream) override;

    // Keeps the database's date format and parses the text with it.
    void CalculateValue(const I_Database* database);

    const String& get_Text() const { return mText; }
    const DTFormat* get_DTFormat() const { return mFormat; }
    Encoded get_Encoded() const { return mValue; }

protected:
    ENode_DateTimeLiteral(ResultType resultType, Parser parse, const String& text, Encoded value);
    // Parsed at once when a database is given.
    ENode_DateTimeLiteral(ResultType resultType, Parser parse, const String& text,
                          const smart_ptr<I_Database>& database);

    String mText;
    Encoded mValue = 0;
    const DTFormat* mFormat = nullptr; // not owned

private:
    void Parse();

    const Parser mParse;
};

extern template class ENode_DateTimeLiteral<DateEncoded>;
extern template class ENode_DateTimeLiteral<TimeEncoded>;
extern template class ENode_DateTimeLiteral<DateTimeEncoded>;

class ENode_Date : public ENode_DateTimeLiteral<DateEncoded>
{
public:
    // The value's text and its encoding (get_Long); no format.
    explicit ENode_Date(const smart_ptr<const I_Value>& value);
    explicit ENode_Date(const String& text, const smart_ptr<I_Database>& database = smart_ptr<I_Database>());
    // The text in the default code page.
    explicit ENode_Date(const char* text, const smart_ptr<I_Database>& database = smart_ptr<I_Database>());

    int32_t long_val(uint32_t recId) override;
    // Sign-extended.
    int64_t llong_val(uint32_t recId) override;
    // A Date value of the parts with the literal's format (none: the locale's).
    smart_ptr<I_Value> toValue() override;
};

class ENode_Time : public ENode_DateTimeLiteral<TimeEncoded>
{
public:
    // The value's text and its encoding (get_ULong); no format.
    explicit ENode_Time(const smart_ptr<const I_Value>& value);
    explicit ENode_Time(const String& text, const smart_ptr<I_Database>& database = smart_ptr<I_Database>());
    explicit ENode_Time(const char* text, const smart_ptr<I_Database>& database = smart_ptr<I_Database>());

    int32_t long_val(uint32_t recId) override;
    // Zero-extended: never negative.
    int64_t llong_val(uint32_t recId) override;
    smart_ptr<I_Value> toValue() override;
};

class ENode_DateTime : public ENode_DateTimeLiteral<DateTimeEncoded>
{
public:
    // The value's text and its encoding (get_LLong); no format.
    explicit ENode_DateTime(const smart_ptr<const I_Value>& value);
    explicit ENode_DateTime(const String& text, const smart_ptr<I_Database>& database = smart_ptr<I_Database>());
    explicit ENode_DateTime(const char* text, const smart_ptr<I_Database>& database = smart_ptr<I_Database>());

    // The low 32 bits: the time part.
    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    smart_ptr<I_Value> toValue() override;
};

// Parses the node with the environment's date format when it is a DATE, TIME or
// TIMESTAMP literal, as Preprocess does; any other node is left alone. For a
// constant that is used outside a prepared tree, such as a column's default.
// Throws as Preprocess does.
void PrepareDateTimeLiteral(I_ENode& node, Environment* environment);

} // namespace qmx
