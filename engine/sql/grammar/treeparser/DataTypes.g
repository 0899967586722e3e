// A DATA_TYPE tree into a type definition: the node type of its first child is the
// type code, whatever it is; the parameter nodes after it (MAX_LENGTH, SCALE,
// PRECISION and ZONE, the set _tokenSet_0) set one number each, and the first node
// of another type ends them.
// The type name stays empty and a parameter not written stays 0.
data_type returns [ smart_ptr<ENode_TypeDef> definition ]
    { definition = smart_ptr<ENode_TypeDef>(new ENode_TypeDef()); }
    : #( DATA_TYPE code:.
         { definition->mType = code->getType(); }
         ( fld_params[definition] )*
       )
    ;

fld_params [ const smart_ptr<ENode_TypeDef>& definition ]
    : length:MAX_LENGTH { definition->mLength = ReadTypeLength(length); }
    | precision:PRECISION { definition->mPrecision = ReadTypeParameter(precision, "PRECISION"); }
    | scale:SCALE { definition->mScale = ReadTypeParameter(scale, "SCALE"); }
    | zone:ZONE { definition->mTimeZone = ReadTypeParameter(zone, "ZONE"); }
    ;
