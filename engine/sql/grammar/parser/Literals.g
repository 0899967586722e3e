
// Constants written in SQL text. Each rule hands back one leaf whose node type says
// what kind of constant it is (CONST_STR .. CONST_TIMESTAMP) and whose text holds the
// characters of the value: signs, the hexadecimal marker "x" and the date and time
// keywords are consumed and leave no node.

unsigned_numeric_literal!
    : u:UINT       { #unsigned_numeric_literal = #[CONST_UINT, u->getText()]; }
    | f:NUM_FLOAT  { #unsigned_numeric_literal = #[CONST_DOUBLE, f->getText()]; }
    ;

// A plus sign gives the same tree as the unsigned number; a minus sign is carried by
// the node type alone, and the consumer negates the value.
signed_numeric_literal
    : ( PLUS! )? unsigned_numeric_literal
    | MINUS!
      ( u:UINT!      { #signed_numeric_literal = #[CONST_NEG_UINT, u->getText()]; }
      | f:NUM_FLOAT! { #signed_numeric_literal = #[CONST_NEG_DOUBLE, f->getText()]; }
      )
    ;

// Adjacent quoted parts are one string. The loop is greedy: it takes the next part
// whenever the token after it may follow a string literal (character_string_literal_end_set),
// so 'a' 'b' in a select list is the string ab, never 'a' with the alias 'b'. A string
// whose next token is outside that set is no string at all: the error names the
// string itself.
character_string_literal!
    { std::string text; }
    : ( options { greedy = true; } : s:STRING_LITERAL { text += s->getText(); } )+
      { #character_string_literal = #[CONST_STR, text]; }
    ;

// The string's leaf becomes the hexadecimal one; the digits are neither checked nor
// decoded here.
hex_string_literal
    : "x"! character_string_literal { #hex_string_literal->setType(CONST_STR_HEX); }
    ;

// A date or time keyword takes exactly one quoted part, whose format the consumer
// interprets.
date_literal!
    : "date" s:STRING_LITERAL { #date_literal = #[CONST_DATE, s->getText()]; }
    ;

time_literal!
    : "time" s:STRING_LITERAL { #time_literal = #[CONST_TIME, s->getText()]; }
    ;

date_time_literal!
    : "datetime" s:STRING_LITERAL { #date_time_literal = #[CONST_DATETIME, s->getText()]; }
    ;

timestamp_literal!
    : "timestamp" s:STRING_LITERAL { #timestamp_literal = #[CONST_TIMESTAMP, s->getText()]; }
    ;

datetime_literal
    : date_literal
    | time_literal
    | date_time_literal
    | timestamp_literal
    ;

general_literal
    : character_string_literal
    | hex_string_literal
    | datetime_literal
    ;

// Without a sign: in a value expression the sign belongs to the expression rules.
unsigned_literal
    : unsigned_numeric_literal
    | general_literal
    ;

literal
    : signed_numeric_literal
    | general_literal
    ;

// The 81 tokens that may follow a character-string literal anywhere in the grammar,
// STRING_LITERAL among them. Nothing invokes this rule: it gives the generator the
// follow set from which the second-token test of character_string_literal's loop is
// computed, whatever rules embed a literal.
character_string_literal_end_set
    : character_string_literal
      ( EOF | SEMI | IDENTIFIER | DELIMITED | STRING_LITERAL | PLUS | MINUS | RPAREN | COMMA | ASTERISK
      | SHIFT_LEFT | SHIFT_RIGHT | CONCAT | SOLIDUS | PERCENT | EQ | NE | NOT_EQ | LESS | GREATER | LESS_EQ
      | GREATER_EQ | LEFT_OUTER_EQ | RIGHT_OUTER_EQ | FULL_OUTER_EQ
      | "with" | "in" | "from" | "for" | "end" | "when" | "then" | "else" | "null" | "as" | "left" | "right"
      | "not" | "default" | "natural" | "join" | "pivot" | "on" | "full" | "inner" | "where" | "group"
      | "having" | "union" | "except" | "intersect" | "into" | "or" | "and" | "is" | "unique" | "overlaps"
      | "match" | "between" | "like" | "escape" | "regex" | "regexp" | "constraint" | "indexed" | "words"
      | "compressed" | "autoincrement" | "auto_increment" | "identity" | "collate" | "method" | "primary"
      | "references" | "check" | "begin" | "do" | "order" | "limit" | "enabled" | "disabled"
      )
    ;
