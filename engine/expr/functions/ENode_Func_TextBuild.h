// The text-building nodes. Positions and counts are UTF-16 units (characters),
// positions 1-based; integer arguments are read with long_val. Arguments are read
// in the order stated, and one the evaluation does not come to is not read, so
// its NULL does not make the value NULL. Texts are compared unit by unit.
// - qmx::ENode_Func_Insert: INSERT(text, position, count, new text), "Insert": the
//   first count characters of new text inserted before the character at
//   position; nothing of text is removed. A position outside 1 .. length(text) or
//   a negative count gives text unchanged; the count is cut to the characters
//   from the position on.
// - qmx::ENode_Func_Replace: REPLACE(text, searched, replacement), "REPLACE": every
//   occurrence of searched, from the start and never overlapping, replaced; an
//   empty searched text, or one that does not occur, gives text unchanged (the
//   replacement is then not read).
// - qmx::ENode_Func_Reverse: REVERSE(text), "REVERSE": the characters in reverse
//   order, a surrogate pair staying one character in its own order.
// - qmx::ENode_Func_Space: SPACE(count), "SPACE": count blanks (none when negative).
// - qmx::ENode_Func_Repeat: REPEAT(text, count), "REPEAT": count copies of text
//   (none for a count below 1, and text is then not read).
// - qmx::ENode_Func_LPad, qmx::ENode_Func_RPad: LPAD and RPAD(text, target length,
//   pad), "LPAD" and "RPAD": text filled to the target length with copies of pad
//   (the last one cut) placed before (LPAD) or after (RPAD) it; a text at least
//   that long, or an empty pad, gives text unchanged, a target below 1 the empty
//   text without reading text and pad.
// - qmx::ENode_Func_CHR: CHR(code), "CHR": one unit, the low byte of code taken as
//   a signed byte and widened with its sign (200 gives U+FFC8).
// - qmx::ENode_Func_GREATEST: GREATEST(text, ...), "GREATEST": the argument text
//   greatest in code point order, the earliest of equal ones; any NULL argument
//   gives NULL and stops the reading.
// - qmx::ENode_Func_Format: FORMAT(a, b), "FORMAT": reads neither argument and is
//   the empty text.
// Every value is cut to the room the caller allows after it is built.
//
// Slot order: those of ENode_Func_String, with BuildValue and, where the length
// of the value has rules of its own, define_length and setup_length_type
// overridden.
#pragma once

#include "engine/expr/functions/ENode_Func_String.h"

namespace qmx
{

class ENode_Func_Insert final : public ENode_Func_String
{
public:
    ENode_Func_Insert();
    ENode_Func_Insert(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& position,
                      const smart_ptr<I_ENode>& count, const smart_ptr<I_ENode>& newText);
    int32_t define_length(uint32_t recId) override;
    void setup_length_type() override;

protected:
    bool BuildValue(uint32_t recId, int32_t limit, std::u16string& value) override;

private:
    void InitInfo();
};

class ENode_Func_Replace final : public ENode_Func_String
{
public:
    ENode_Func_Replace();
    ENode_Func_Replace(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& searched,
                       const smart_ptr<I_ENode>& replacement);
    int32_t define_length(uint32_t recId) override;
    void setup_length_type() override;

protected:
    bool BuildValue(uint32_t recId, int32_t limit, std::u16string& value) override;

private:
    void InitInfo();
};

class ENode_Func_Reverse final : public ENode_Func_String
{
public:
    ENode_Func_Reverse();
    explicit ENode_Func_Reverse(const smart_ptr<I_ENode>& text);

protected:
    bool BuildValue(uint32_t recId, int32_t limit, std::u16string& value) override;

private:
    void InitInfo();
};

class ENode_Func_Space final : public ENode_Func_String
{
public:
    ENode_Func_Space();
    explicit ENode_Func_Space(const smart_ptr<I_ENode>& count);
    int32_t define_length(uint32_t recId) override;
    void setup_length_type() override;

protected:
    bool BuildValue(uint32_t recId, int32_t limit, std::u16string& value) override;

private:
    void InitInfo();
};

class ENode_Func_Repeat final : public ENode_Func_String
{
public:
    ENode_Func_Repeat();
    ENode_Func_Repeat(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& count);
    int32_t define_length(uint32_t recId) override;

protected:
    bool BuildValue(uint32_t recId, int32_t limit, std::u16string& value) override;

private:
    void InitInfo();
};

class ENode_Func_LPad final : public ENode_Func_String
{
public:
    ENode_Func_LPad();
    ENode_Func_LPad(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& target, const smart_ptr<I_ENode>& pad);
    int32_t define_length(uint32_t recId) override;
    void setup_length_type() override;

protected:
    bool BuildValue(uint32_t recId, int32_t limit, std::u16string& value) override;

private:
    void InitInfo();
};

class ENode_Func_RPad final : public ENode_Func_String
{
public:
    ENode_Func_RPad();
    ENode_Func_RPad(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& target, const smart_ptr<I_ENode>& pad);
    int32_t define_length(uint32_t recId) override;
    void setup_length_type() override;

protected:
    bool BuildValue(uint32_t recId, int32_t limit, std::u16string& value) override;

private:
    void InitInfo();
};

class ENode_Func_CHR final : public ENode_Func_String
{
public:
    ENode_Func_CHR();
    explicit ENode_Func_CHR(const smart_ptr<I_ENode>& code);
    int32_t define_length(uint32_t recId) override;
    void setup_length_type() override;

protected:
    bool BuildValue(uint32_t recId, int32_t limit, std::u16string& value) override;

private:
    void InitInfo();
};

class ENode_Func_GREATEST final : public ENode_Func_String
{
public:
    ENode_Func_GREATEST();
    ENode_Func_GREATEST(const smart_ptr<I_ENode>& first, const smart_ptr<I_ENode>& second);
    explicit ENode_Func_GREATEST(const smart_ptr<ArgArray>& texts);
    int32_t define_length(uint32_t recId) override;
    void setup_length_type() override;

protected:
    bool BuildValue(uint32_t recId, int32_t limit, std::u16string& value) override;

private:
    void InitInfo();
};

class ENode_Func_Format final : public ENode_Func_String
{
public:
    ENode_Func_Format();
    ENode_Func_Format(const smart_ptr<I_ENode>& first, const smart_ptr<I_ENode>& second);
    void setup_length_type() override;

protected:
    bool BuildValue(uint32_t recId, int32_t limit, std::u16string& value) override;

private:
    void InitInfo();
};

} // namespace qmx
