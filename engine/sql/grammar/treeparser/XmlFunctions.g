
// The walks of the XML value functions. They yield no expression: each attribute
// and content value of an XMLELEMENT becomes one more element of the select list
// being built (without alias), and the XML output nodes asked for on the way are
// those create_xml_element and create_xml_attribute give. Without a select list a
// value is walked and dropped.

xml_value_function [ const SelectListPtr& selectList, const XNodePtr& xml ]
    : xml_element[selectList, xml]
    | xml_forest[selectList, xml]
    ;

xml_element [ const SelectListPtr& selectList, const XNodePtr& xml ]
    { XNodePtr element; }
    : #( "xmlelement" elementName:IDENTIFIER
         {
             element = create_xml_element(xml, toString(elementName->getText()), ENodePtr());
             if (xml)
                 xml->AddElement(element);
         }
         ( xml_attributes[selectList, element] )?
         ( xml_element_content[selectList, element] )*
       )
    ;

xml_attributes [ const SelectListPtr& selectList, const XNodePtr& element ]
    {
        ENodePtr value;
        std::string name;
    }
    : #( "xmlattributes"
         ( { name.clear(); } value=primary[selectList, element] ( word:IDENTIFIER { name = word->getText(); } )?
           {
               if (value)
               {
                   if (element)
                       element->AddAttribute(create_xml_attribute(element, toString(name), value));
                   AppendSelectElement(selectList, value, std::string());
               }
           }
         )*
       )
    ;

xml_element_content [ const SelectListPtr& selectList, const XNodePtr& element ]
    { ENodePtr value; }
    : value=primary[selectList, element]
      {
          if (value)
          {
              if (element)
                  element->AddContent(value);
              AppendSelectElement(selectList, value, std::string());
          }
      }
    ;

xml_forest [ const SelectListPtr& selectList, const XNodePtr& xml ]
    : #( "xmlforest" forest_element_list[selectList, xml] )
    ;

// An item is kept only when there is an XML node to hang its element on.
forest_element_list [ const SelectListPtr& selectList, const XNodePtr& xml ]
    {
        ENodePtr value;
        std::string name;
    }
    : ( { name.clear(); } value=primary[selectList, xml] ( word:IDENTIFIER { name = word->getText(); } )?
        {
            if (value && xml)
            {
                xml->AddElement(create_xml_element(xml, toString(name), value));
                AppendSelectElement(selectList, value, name);
            }
        }
      )+
    ;

// The value is walked with neither a select list nor an XML node; the ORDER BY
// after it is never evaluated.
xml_aggregate
    : #( "xmlagg" xml_value_expression[nullptr, nullptr] ( . )* )
    ;

xml_value_expression [ const SelectListPtr& selectList, const XNodePtr& xml ]
    { ENodePtr discarded; }
    : discarded=value_expression_primary
    | xml_value_function[selectList, xml]
    ;
