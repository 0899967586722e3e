
// The character-string, binary and object-pointer types. A length written between
// parentheses becomes the MAX_LENGTH text exactly as scanned: it is neither checked
// nor converted here (leading zeros stay, 0 is accepted). Without one, the defaults
// are the String length 1 of CHAR, the VarChar and String length 1022, the VarBinary
// length 2044 and the segment size 512 of BLOB, Picture and Text.

character_string_type!
    { uint32_t code = qmx::kTypeString; std::string length = "1022"; }
    : ( ( "character" | "char" )
        ( "varying" LPAREN v:UINT RPAREN { code = qmx::kTypeVarChar; length = v->getText(); }
        | LPAREN n:UINT RPAREN           { length = n->getText(); }
        |                                { length = "1"; }
        )
      | ( "varchar" { code = qmx::kTypeVarChar; } | "string" )
        ( LPAREN m:UINT RPAREN { length = m->getText(); } )?
      )
      { #character_string_type = MakeTypeTree(code, MAX_LENGTH, length); }
    ;

blob_type!
    { uint32_t code = 0; std::string length; }
    : ( "fixedbinary" LPAREN f:UINT RPAREN { code = qmx::kTypeFixedBinary; length = f->getText(); }
      | "varbinary" { code = qmx::kTypeVarBinary; length = "2044"; }
        ( LPAREN v:UINT RPAREN { length = v->getText(); } )?
      | ( "blob"    { code = qmx::kTypeBLOB; }
        | "picture" { code = qmx::kTypePicture; }
        | ( "tinytext" | "text" | "mediumtext" | "longtext" ) { code = qmx::kTypeText; }
        )
        { length = "512"; }
        ( LPAREN s:UINT RPAREN { length = s->getText(); } )?
      )
      { #blob_type = MakeTypeTree(code, MAX_LENGTH, length); }
    ;

objectptr_type!
    : "objectptr" { #objectptr_type = MakeTypeTree(qmx::kTypeObjectPtr); }
    ;
