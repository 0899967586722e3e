// qmx::ZC_Gen_Field: the stub of I_Field, first base of the field proxies' column
// policies. Other stubs send a field as the remote id of this part. The 24
// column-buffer operations of I_Buffered_Field stay with the column policies.
//
//   method                command     request                       answer after 79
//   FinishCreate          0x6AC561BA  id table, u32 type, u16       -        throws
//                                     flags, properties
//   FinishConvert         0x9BF86044  as FinishCreate               -        throws
//   InitCloned            local                                     nothing
//   get_DefaultValue      0x7B3AAFA7  -                             value    default null
//   put_DefaultValue      0x064A9A20  value                         -        default
//   get_ID                0x8051BAA2  -                             u16      default 0
//   put_ID                0x7BDF9EA7  u16                           -        default
//   get_IndexStyle        0x4AAE2EBE  -                             id -> index style  default null
//   put_IndexStyle        0x3CB06565  id style                      -        default
//   get_IsMethod          0xEFDEFC91  -                             bool     default false
//   get_IsTemporary       0x81FB8134  -                             bool     default false
//   get_MaxLength         0xE26C3105  -                             u32      default 0
//   put_MaxLength         0x715777EA  u32                           bool     throws
//   get_MethodText        0x72D04AB1  -                             string   default: static
//   put_MethodText        0x99843CFA  string                        -        throws
//   get_Name              0x5430B911  -                             string   default: static
//   put_Name              0xE78FDB79  string                        -        throws
//   get_RecID             0x7A93B7D4  -                             u32      default 0
//   get_Size              0xAC4C0D46  -                             u64      default 0
//   get_Table             0x4B66D706  -                             id -> table  default null
//   get_Type              0x6C881E2F  -                             u32      default 0
//   get_TypeString        0xBC34BAE7  8-bit string                  string   default "0"
//   get_Properties        0x4F5366AA  -                             properties  throws
//   get_Nullable          0xA055C3AE  -                             bool     default false
//   put_Nullable          0xD5BB8F78  bool                          -        default
//   get_Indexed           0x0D6DE928  -                             bool     default false
//   put_Indexed           0x2E133584  bool                          -        throws
//   get_Unique            0xCBA7C3B1  -                             bool     default false
//   put_Unique            0x6E4B2102  bool                          -        throws
//   get_Identity          0xB02B73E5  -                             bool     default false
//   get_FlagsAlwaysON     0x5140A594  -                             u16      default 0
//   get_FlagsAlwaysOFF    0x90169786  -                             u16      default 0
//   get_IsNull            0x027D509D  -                             bool     default false
//   put_IsNull            0xBCF55D45  bool, i16 access              -        throws
//   get_Value()           0xE1AAE7C3  -                             value    default null
//   get_Value(access)     0x8729A65C  i16 access                    value    default null
//   put_Value             0xFDD31CE2  value                         -        throws
//   get_IsDirty           0x7A8B7521  -                             bool     default false
//   put_IsDirty           0x641FB6DD  bool                          -        default
//   Assign                local                                     nothing
//   AssignDefault         0x338FFFFE  -                             -        default
//   SetBlank              0xD44C3EFC  i16 access                    -        default
//   FindLike              0x981EA582  value, u16 escape, bit set, i16   bit set  throws
//   FindRegEx             0xDFA9FC09  value, bit set, i16           bit set  throws
//   ValueExists           0x6FA57C5B  value, bit set, i16           u32 count, bool  throws
//   FindValue             0x255CD400  value, bit set, i16           bit set  throws
//   FindNotValue          0xED3696A2  value, bit set, i16           bit set  throws
//   FindValueAsArraySet   0xF6B4FF7A  value, bit set, u32 limit, i16    array set  throws
//   FindSingleValue       0xC8CB04C7  value, bit set, i16           u32      throws
//   FindRange             0xE603499C  range, bit set, i16           bit set  throws
//   FindRangeAsArraySet   0xA22ACC45  range, bit set, u32 limit, i16    array set  throws
//   FindValues            0x0836F167  value array, bit set, i16     bit set  throws
//   FindRanges            0xAEE6CCA6  range array, bit set, i16     bit set  throws
//   FindValuesAndRanges   0xBD6F9630  value array, range array,     bit set  throws
//                                     bit set, i16
//   FindNulls             0xCB6F883D  bit set, i16                  bit set  throws
//   FindNotNulls          0x79DC899C  bit set, i16                  bit set  throws
//   InvertSelection       0x71A1F59A  bit set                       bit set  throws
//   FindDistinct          0x83AEF530  bit set, i16                  bit set  throws
//   Defragment            0x05D5E897  -                             -        throws
//   Diagnose (stream)     local                                     false
//   Diagnose (location)   local                                     false
//   Compact               0x615234C5  -                             -        throws
//   Reindex               0xD75634F9  -                             -        default
//   Repair                0x2D0C5B76  -                             -        throws
//   OnDatabaseDestroy     0xE0F92142  -                             -        throws
//
// Values are made with the type code of the answer and, as their localizable, the
// field itself when the final proxy answers I_Localizable (String, VarChar and
// Text fields). get_Name and get_MethodText answer strings shared by every field
// proxy of the process; get_TypeString answers a new string. Object arguments go
// as remote ids (null as 0; an object that is no client proxy is refused before
// anything is sent).
#pragma once

#include "base/text/I_Localizable.h"
#include "remote/fields/I_Buffered_Field.h"
#include "remote/objects/ZC_Connectable_Imp.h"
#include "remote/stubs/StubMethod.h"

namespace qmx
{

class ZC_Gen_Field : public I_Buffered_Field, public ZC_Connectable_Imp
{
public:
    struct Methods
    {
        static const StubMethod kFinishCreate;
        static const StubMethod kFinishConvert;
        static const StubMethod kInitCloned;
        static const StubMethod kGetDefaultValue;
        static const StubMethod kPutDefaultValue;
        static const StubMethod kGetID;
        static const StubMethod kPutID;
        static const StubMethod kGetIndexStyle;
        static const StubMethod kPutIndexStyle;
        static const StubMethod kGetIsMethod;
        static const StubMethod kGetIsTemporary;
        static const StubMethod kGetMaxLength;
        static const StubMethod kPutMaxLength;
        static const StubMethod kGetMethodText;
        static const StubMethod kPutMethodText;
        static const StubMethod kGetName;
        static const StubMethod kPutName;
        static const StubMethod kGetRecID;
        static const StubMethod kGetSize;
        static const StubMethod kGetTable;
        static const StubMethod kGetType;
        static const StubMethod kGetTypeString;
        static const StubMethod kGetProperties;
        static const StubMethod kGetNullable;
        static const StubMethod kPutNullable;
        static const StubMethod kGetIndexed;
        static const StubMethod kPutIndexed;
        static const StubMethod kGetUnique;
        static const StubMethod kPutUnique;
        static const StubMethod kGetIdentity;
        static const StubMethod kGetFlagsAlwaysON;
        static const StubMethod kGetFlagsAlwaysOFF;
        static const StubMethod kGetIsNull;
        static const StubMethod kPutIsNull;
        static const StubMethod kGetValue;
        static const StubMethod kGetValueAccess;
        static const StubMethod kPutValue;
        static const StubMethod kGetIsDirty;
        static const StubMethod kPutIsDirty;
        static const StubMethod kAssign;
        static const StubMethod kAssignDefault;
        static const StubMethod kSetBlank;
        static const StubMethod kFindLike;
        static const StubMethod kFindRegEx;
        static const StubMethod kValueExists;
        static const StubMethod kFindValue;
        static const StubMethod kFindNotValue;
        static const StubMethod kFindValueAsArraySet;
        static const StubMethod kFindSingleValue;
        static const StubMethod kFindRange;
        static const StubMethod kFindRangeAsArraySet;
        static const StubMethod kFindValues;
        static const StubMethod kFindRanges;
        static const StubMethod kFindValuesAndRanges;
        static const StubMethod kFindNulls;
        static const StubMethod kFindNotNulls;
        static const StubMethod kInvertSelection;
        static const StubMethod kFindDistinct;
        static const StubMethod kDefragment;
        static const StubMethod kDiagnoseStream;
        static const StubMethod kDiagnoseLocation;
        static const StubMethod kCompact;
        static const StubMethod kReindex;
        static const StubMethod kRepair;
        static const StubMethod kOnDatabaseDestroy;
    };

    void FinishCreate(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                      smart_ptr<const I_PropertyContainer> properties) override;
    void FinishConvert(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                       smart_ptr<const I_PropertyContainer> properties) override;
    void InitCloned(smart_ptr<const I_Field> source, smart_ptr<I_Table> table) override;
    smart_ptr<I_Value> get_DefaultValue() const override;
    void put_DefaultValue(smart_ptr<const I_Value> value) override;
    uint16_t get_ID() const override;
    void put_ID(uint16_t id) override;
    smart_ptr<I_IndexStyle> get_IndexStyle() override;
    void put_IndexStyle(smart_ptr<I_IndexStyle> style) override;
    bool get_IsMethod() const override;
    bool get_IsTemporary() const override;
    uint32_t get_MaxLength() const override;
    bool put_MaxLength(uint32_t length) override;
    const String& get_MethodText() const override;
    void put_MethodText(const String& text) override;
    const String& get_Name() const override;
    void put_Name(const String& name) override;
    uint32_t get_RecID() const override;
    uint64_t get_Size() const override;
    smart_ptr<I_Table> get_Table() const override;
    uint32_t get_Type() const override;
    String get_TypeString(const char* locale) const override;
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    bool get_Nullable() const override;
    void put_Nullable(bool nullable) override;
    bool get_Indexed() const override;
    void put_Indexed(bool indexed) override;
    bool get_Unique() const override;
    void put_Unique(bool unique) override;
    bool get_Identity() const override;
    uint16_t get_FlagsAlwaysON() const override;
    uint16_t get_FlagsAlwaysOFF() const override;

    bool get_IsNull() const override;
    void put_IsNull(bool isNull, EValueAccess access) override;
    smart_ptr<I_Value> get_Value() const override;
    smart_ptr<I_Value> get_Value(EValueAccess access) override;
    void put_Value(smart_ptr<const I_Value> value) override;
    bool get_IsDirty() const override;
    void put_IsDirty(bool dirty) override;
    void Assign(const I_Field& source) override;
    void AssignDefault() override;
    void SetBlank(EValueAccess access) override;

    smart_ptr<BitSet> FindLike(smart_ptr<const I_Value> pattern, uint16_t escape, smart_ptr<const BitSet> selection,
                               ESearch search) const override;
    smart_ptr<BitSet> FindRegEx(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                ESearch search) const override;
    bool ValueExists(smart_ptr<const I_Value> value, smart_ptr<BitSet> selection, uint32_t* count,
                     ESearch search) const override;
    smart_ptr<BitSet> FindValue(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                ESearch search) const override;
    smart_ptr<BitSet> FindNotValue(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                   ESearch search) const override;
    smart_ptr<ArraySet> FindValueAsArraySet(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                            uint32_t limit, ESearch search) const override;
    uint32_t FindSingleValue(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                             ESearch search) const override;
    smart_ptr<BitSet> FindRange(smart_ptr<const Range> range, smart_ptr<const BitSet> selection,
                                ESearch search) const override;
    smart_ptr<ArraySet> FindRangeAsArraySet(smart_ptr<const Range> range, smart_ptr<const BitSet> selection,
                                            uint32_t limit, ESearch search) const override;
    smart_ptr<BitSet> FindValues(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> values,
                                 smart_ptr<const BitSet> selection, ESearch search) const override;
    smart_ptr<BitSet> FindRanges(smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>> ranges,
                                 smart_ptr<const BitSet> selection, ESearch search) const override;
    smart_ptr<BitSet> FindValuesAndRanges(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> values,
                                          smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>> ranges,
                                          smart_ptr<const BitSet> selection, ESearch search) const override;
    smart_ptr<BitSet> FindNulls(smart_ptr<const BitSet> selection, ESearch search) const override;
    smart_ptr<BitSet> FindNotNulls(smart_ptr<const BitSet> selection, ESearch search) const override;
    smart_ptr<BitSet> InvertSelection(smart_ptr<BitSet> selection) const override;
    smart_ptr<BitSet> FindDistinct(smart_ptr<const BitSet> selection, ESearch search) const override;

    void Defragment() override;
    bool Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level) override;
    bool Diagnose(smart_ptr<I_Location> report, EVerboseLevel level) override;
    void Compact() override;
    void Reindex() override;
    void Repair() override;
    void OnDatabaseDestroy() override;

private:
    // The final proxy's I_Localizable part, or null; no reference is added.
    I_Localizable* OwnLocalizable() const;
    // A value answer read into a result that starts null.
    smart_ptr<I_Value> ReadValue(I_PacketRcv& answer) const;
    // value, bit set, i16 -> bit set.
    smart_ptr<BitSet> ValueSearch(const StubMethod& method, const I_Value* value, const BitSet* selection,
                                  ESearch search) const;
    // bit set, i16 -> bit set.
    smart_ptr<BitSet> SelectionSearch(const StubMethod& method, const BitSet* selection, ESearch search) const;
};

} // namespace qmx
