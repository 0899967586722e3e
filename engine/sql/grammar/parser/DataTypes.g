
// The date and time types and data_type, the one rule through which the grammar reads
// a data type. Every type rule hands back the same shape of tree:
//
//   DATA_TYPE ("DATA_TYPE")
//     type-code node: node type = the engine type code, text "TypeValue"
//     then, each at most once: MAX_LENGTH, PRECISION before SCALE, PRECISION before ZONE
//
// The parameter texts are decimal numbers as written ("1" for ZONE); the tree parser
// reads them. The type-code node shares its numbers with unrelated node types (19 is
// also CONST_DATE) and is known only by its place.

// TIMESTAMP is a DateTime (18), never the engine's TimeStamp code; DATE takes no
// optional part and leaves whatever follows to the calling rule.
datetime_type!
    { uint32_t code = qmx::kTypeDate; antlr::RefAST fraction; bool zone = false; }
    : "date" { #datetime_type = MakeTypeTree(code); }
    | ( "time" { code = qmx::kTypeTime; }
        ( LPAREN t:time_precision RPAREN { fraction = #t; } )?
      | ( "datetime" | "timestamp" ) { code = qmx::kTypeDateTime; }
        ( LPAREN d:timestamp_precision RPAREN { fraction = #d; } )?
      )
      ( "with" "time" "zone" { zone = true; } )?
      {
          antlr::RefAST tree = MakeTypeTree(code);
          AddTypeParameter(tree, PRECISION, fraction);
          if (zone)
              AddTypeParameter(tree, ZONE, "1");
          #datetime_type = tree;
      }
    ;

time_fractional_seconds_precision
    : UINT
    ;

time_precision
    : time_fractional_seconds_precision
    ;

timestamp_precision
    : time_fractional_seconds_precision
    ;

data_type
    : character_string_type
    | numeric_type
    | datetime_type
    | blob_type
    | objectptr_type
    ;

// The 22 tokens that may follow a data type wherever the grammar embeds one (column
// definitions with their constraints and options, parameter lists, CAST targets,
// variable declarations, function results). Nothing invokes this rule: it gives the
// generator the follow set of data_type, so that an optional part of a type counts as
// absent exactly before one of these tokens and any other token there is a syntax
// error of the type rule.
data_type_end_set
    : data_type
      ( EOF | SEMI | RPAREN | COMMA | "null" | "not" | "default" | "on" | "unique" | "constraint"
      | "indexed" | "words" | "compressed" | "autoincrement" | "auto_increment" | "identity" | "collate"
      | "method" | "primary" | "references" | "check" | "begin"
      )
    ;
