
// LINK [RECORD | RECORDS] operand OF table WITH [EACH] [RECORD | RECORDS] operand OF
// table [USING link], and UNLINK with FROM in place of WITH: the keyword's node over
// the first operand, the first table name, EACH when written, the second operand, the
// second table name and, with USING, the USING node and the link name. RECORD,
// RECORDS, OF, WITH, FROM, the parentheses and the commas leave no node.
z_link_records
    : "link"^ z_link_side "with"! z_link_second_side
    ;

z_unlink_records
    : "unlink"^ z_link_side "from"! z_link_second_side
    ;

z_link_side
    : ( "record"! | "records"! | /* the operand follows at once */ ) z_link_list_of_records "of"! table_name
    ;

// The statement ends after the second table name or after the link name.
z_link_second_side
    : ( "each" | /* no EACH */ ) z_link_side
      ( "using" link_name | /* ';' or the end of the text */ )
    ;

// A parenthesised list of record ids, each a sibling node without a node around them,
// or a subquery's QUERY_EXPRESSION tree.
z_link_list_of_records
    : LPAREN! z_link_value ( COMMA! z_link_value )* RPAREN!
    | subquery
    ;

// An unsigned integer literal stays a UINT node; '?' and ':' n become BINDING nodes.
// Record ids are unsigned 32-bit: a literal beyond 4294967295 names no record, and
// narrowing it could make it name another one, so the text is refused here.
z_link_value
    : u:UINT
      {
          if (ReadSaturatedInteger(u->getText()) > INT64_C(0xFFFFFFFF))
              throw antlr::RecognitionException("record id " + u->getText() + " is beyond the largest record id",
                                                getFilename(), u->getLine(), u->getColumn());
      }
    | dynamic_parameter_specification
    ;
