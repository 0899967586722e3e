
// The numeric types. Display widths, "unsigned" and "zerofill" leave no node: they
// only select the type code. No precision or scale is ever invented; their texts go
// into the tree as scanned.

// "real" is a Double and takes no parenthesised part.
approximate_numeric_type!
    { uint32_t code = qmx::kTypeDouble; }
    : ( ( "float" { code = qmx::kTypeFloat; } | "double" ( "precision" )? )
        ( LPAREN p:precision ( COMMA s:scale )? RPAREN )?
      | "real"
      )
      ( "unsigned" )? ( "zerofill" )?
      {
          antlr::RefAST tree = MakeTypeTree(code);
          AddTypeParameter(tree, PRECISION, #p);
          AddTypeParameter(tree, SCALE, #s);
          #approximate_numeric_type = tree;
      }
    ;

precision
    : UINT
    ;

scale
    : UINT
    ;

// The engine's own type names take no optional part. Of the standard names, "unsigned"
// selects the unsigned code except for TINYINT, which is always a Byte; BIT takes a
// width but neither word.
exact_numeric_type!
    { uint32_t code = 0; uint32_t unsignedCode = 0; }
    : "bit" ( LPAREN UINT RPAREN )? { #exact_numeric_type = MakeTypeTree(qmx::kTypeBoolean); }
    | ( "boolean"   { code = qmx::kTypeBoolean; }
      | "byte"      { code = qmx::kTypeByte; }
      | "uchar"     { code = qmx::kTypeByte; }
      | "short"     { code = qmx::kTypeShort; }
      | "ushort"    { code = qmx::kTypeUShort; }
      | "medium"    { code = qmx::kTypeMedium; }
      | "umedium"   { code = qmx::kTypeUMedium; }
      | "long"      { code = qmx::kTypeLong; }
      | "ulong"     { code = qmx::kTypeULong; }
      | "llong"     { code = qmx::kTypeLLong; }
      | "ullong"    { code = qmx::kTypeULLong; }
      )
      { #exact_numeric_type = MakeTypeTree(code); }
    | ( "tinyint"   { code = qmx::kTypeByte; unsignedCode = qmx::kTypeByte; }
      | "smallint"  { code = qmx::kTypeShort; unsignedCode = qmx::kTypeUShort; }
      | "mediumint" { code = qmx::kTypeMedium; unsignedCode = qmx::kTypeUMedium; }
      | ( "integer" | "int" ) { code = qmx::kTypeLong; unsignedCode = qmx::kTypeULong; }
      | "bigint"    { code = qmx::kTypeLLong; unsignedCode = qmx::kTypeULLong; }
      )
      ( LPAREN UINT RPAREN )?
      ( "unsigned" { code = unsignedCode; } )?
      ( "zerofill" )?
      { #exact_numeric_type = MakeTypeTree(code); }
    | ( "numeric" | "decimal" | "dec" )
      ( LPAREN p:precision ( COMMA s:scale )? RPAREN )?
      ( "unsigned" )? ( "zerofill" )?
      {
          antlr::RefAST tree = MakeTypeTree(qmx::kTypeDecimal);
          AddTypeParameter(tree, PRECISION, #p);
          AddTypeParameter(tree, SCALE, #s);
          #exact_numeric_type = tree;
      }
    ;

numeric_type
    : exact_numeric_type
    | approximate_numeric_type
    ;

// The number after ABSOLUTE and RELATIVE of a FETCH direction.
count
    : UINT
    ;

// The number in front of the time unit of an interval.
integer_value
    : UINT
    ;
