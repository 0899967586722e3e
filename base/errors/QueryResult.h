// qmx::zsql::QueryResult: what one SQL request answers, made by the SQL engine or
// by the client for each request: a cursor, a bool, a number or a text, the flags
// the statements left, and the plan text of an explained statement.
//
// Setting one kind of answer does not clear the others: only the type tells which
// one is meant.
#pragma once

#include <cstdint>
#include <memory>

#include "base/errors/ZsqlTypes.h"
#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "base/values/DTFormat.h"

namespace qmx
{

class String;

namespace zsql
{

class QueryResult : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // What get_Type answers.
    static constexpr uint32_t kNothing = 0;
    static constexpr uint32_t kCursor = 1;
    static constexpr uint32_t kBoolean = 2;
    static constexpr uint32_t kULong = 3;
    static constexpr uint32_t kString = 4;

    // Type 0, no flags, no answer; the date-time format is the current one.
    QueryResult();
    // The source's type, flags, cursor (with a new reference), bool and number, and
    // its own copy of the source's text. The copy has no explanation, and its
    // date-time format is the current one, not the source's.
    QueryResult(const QueryResult& other);
    QueryResult& operator=(const QueryResult&) = delete;
    // Deletes the text and the explanation and releases the cursor.
    ~QueryResult() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    uint32_t get_Type() const { return mType; }
    EQueryFlags get_Flags() const { return mFlags; }
    bool get_AsBoolean() const { return mBoolean; }
    uint32_t get_AsULong() const { return mULong; }
    // Owned by the result; null when it holds none.
    const String* get_AsString() const { return mText.get(); }
    smart_ptr<I_Cursor> get_AsCursor() const;
    // The plan text, owned by the result; null when it holds none.
    const String* get_Explanation() const { return mExplanation.get(); }
    const DTFormat& get_DTFormat() const { return mDTFormat; }
    // Copies every field of `format`.
    void put_DTFormat(const DTFormat& format) { mDTFormat = format; }

    // A non-zero argument is added to the flags (bitwise or); 0 clears them.
    void SetFlags(EQueryFlags flags);

    void put_AsBoolean(bool value);
    void put_AsULong(uint32_t value);
    void put_AsCursor(smart_ptr<I_Cursor> cursor);
    // Takes ownership of `text` (which may be null) and deletes the text held before.
    void put_AsString(String* text);
    // Keeps its own copy and deletes the text held before.
    void put_AsString(const String& text);
    // Takes ownership of `explanation` and deletes the one held before.
    void put_Explanation(String* explanation);

private:
    uint32_t mType = kNothing;
    EQueryFlags mFlags = EQueryFlags(0);
    smart_ptr<I_Cursor> mCursor;
    bool mBoolean = false;
    uint32_t mULong = 0;
    std::unique_ptr<String> mText;
    std::unique_ptr<String> mExplanation;
    DTFormat mDTFormat;
};

} // namespace zsql
} // namespace qmx
