/*
 * Moves the linked pairs of one link into another of a different kind, or joins two links through
 * a shared middle table into a Many/Many link. The check functions throw before data changes, and
 * the converting functions do not call them, so a caller has to run the matching check first.
 * Conversions read the source through FindLinked and write either pairs, with LinkRecords, or the
 * parent's RecID into a pointer field. ConvertRecIDs differs: it works on fields and replaces
 * former record ids by present RecIDs after a copy.
 */
#include "engine/schema/links/LinkConversion.h"

#include <cstdint>

#include "base/errors/xException.h"
#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "base/object/I_Table.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/fields/ApplyFormula.h"
#include "engine/schema/fields/Convert_Data.h"
#include "engine/schema/fields/ReplaceFormula.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrLinkConvert = 0x81525;                       // ERR_LINK_CONVERT
constexpr uint32_t kErrLinkConvertSourceLinkType = 0x81527;         // ERR_LINK_CONVERT_SOURCE_LINK_TYPE
constexpr uint32_t kErrLinkConvertDifferentTables = 0x81528;        // ERR_LINK_CONVERT_DIFFERENT_TABLES
constexpr uint32_t kErrLinkConvertTargetNotEmpty = 0x81529;         // ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY
constexpr uint32_t kErrLinkConvertTargetKeyMethod = 0x81530;        // ERR_LINK_CONVERT_TARGET_KEY_METHOD
constexpr uint32_t kErrLinkConvertTargetPtrMethod = 0x81531;        // ERR_LINK_CONVERT_TARGET_PTR_METHOD
constexpr uint32_t kErrLinkConvertTargetMustBeMM = 0x81532;         // ERR_LINK_CONVERT_TARGET_MUSTBE_MM
constexpr uint32_t kErrLinkConvertSourcesNotCorresponded = 0x81535; // ERR_LINK_CONVERT_SOURCE_LINKS_NOT_CORRESPONDED
constexpr uint32_t kErrFeatureNotSupported = 0xA000;                // ERR_FEATURE_NOT_SUPPORTED
constexpr uint32_t kErrInternalInvalidParameter = 0x99513;          // ERR_INTERNAL_INVALID_PARAMETER

constexpr uint16_t kSideOne = 1;
constexpr uint16_t kSideMany = 0;

// The side kinds of a two-table link; a link of another kind answers Many on both
// sides, like a link that only relates sets.
struct SideKinds
{
    uint16_t left = kSideMany;
    uint16_t right = kSideMany;
};

SideKinds KindsOf(const I_Link& link)
{
    SideKinds kinds;
    // A link without I_Link2 keeps the Many/Many default, so it fails where a One side is required
    // of a source and passes where a Many/Many target is required.
    if (I_Link2* link2 = static_cast<I_Link2*>(link.QueryInterface(IID_I_Link2)))
    {
        const smart_ptr<I_Link2> held(link2);
        kinds.left = held->get_LeftType();
        kinds.right = held->get_RightType();
    }
    return kinds;
}

[[noreturn]] void ThrowMergeError(uint32_t code, const I_Link& first, const I_Link& second, const I_Link& target)
{
    String sources(first.get_LinkName());
    sources += ", ";
    sources += second.get_LinkName();
    throw xLinkError(code, sources.c_str(), target.get_LinkName().c_str());
}

// Walks the source's first table record by record and hands each record a with its
// linked records of the second table (when there are any) to the step.
template <class Step> void ForEachLinked(const I_Link& source, Step step)
{
    // The walk uses the table's own current record, so the step must not move it, or records would
    // be skipped or visited twice.
    const smart_ptr<I_Table> first = source.get_Table(1);
    const smart_ptr<I_Table> second = source.get_Table(2);
    for (bool more = first->FirstRecord(); more; more = first->NextRecord())
    {
        const uint32_t a = first->get_RecID();
        const smart_ptr<ArraySet> partners = source.FindLinked(a, first, second, kToChild);
        if (partners && partners->get_Count() != 0)
            step(a, partners);
    }
}

// Every record of the second table linked with a record a of the first gets a as its
// value of `field`, one ApplyFormula task per parent.
constexpr ESearch kSearchIndex = static_cast<ESearch>(0);

void WriteParentRecIDs(const I_Link& source, I_FieldEx* field)
{
    // The value takes the field's own type through the clone and is reused for each parent. With
    // parent 7 linked to children 3 and 9, one task writes 7 into the field of both. A child with
    // two parents would keep the one written last, which is why the source's left side has to be
    // One.
    const smart_ptr<I_Value> parent = field->get_Value()->Clone(false);
    ForEachLinked(source,
                  [&](uint32_t a, const smart_ptr<ArraySet>& children)
                  {
                      parent->put_ULong(a);
                      RunApplyFormula(smart_ptr<I_FieldEx>(field), smart_ptr<ModifyFormula>(new ReplaceFormula(parent)),
                                      children);
                  });
}

void LinkPair(const smart_ptr<I_Link>& target, uint32_t first, uint32_t second)
{
    uint32_t pair[2] = {first, second};
    target->LinkRecords(pair);
}

} // namespace

bool LinksSomething(const I_Link& link)
{
    // One direction is enough, since a stored pair shows up on its right side. A null set and an
    // empty set both mean that nothing is linked.
    const smart_ptr<BitSet> linked = link.FindAllLinked(link.get_Table(1), link.get_Table(2), kToChild);
    return linked && !linked->get_IsEmpty();
}

void ConvertLink_Checks(const smart_ptr<I_Link>& source, const smart_ptr<I_Link>& target)
{
    const auto fail = [&](uint32_t code)
    { throw xLinkError(code, source->get_LinkName().c_str(), target->get_LinkName().c_str()); };
    if (source.get() == target.get())
        fail(kErrLinkConvert);
    // Left One means a right record has at most one parent, which a single pointer value can hold.
    // A Many/One link is refused although one of its sides is One.
    if (KindsOf(*source).left != kSideOne)
        fail(kErrLinkConvertSourceLinkType);
    // The tables are compared side by side, so a target over the same two tables in the opposite
    // order is refused.
    if (source->get_Table(1).get() != target->get_Table(1).get() ||
        source->get_Table(2).get() != target->get_Table(2).get())
        fail(kErrLinkConvertDifferentTables);
    if (LinksSomething(*target))
        fail(kErrLinkConvertTargetNotEmpty);
}

void Convert_LinkData_To_BinaryLink(const smart_ptr<I_Link>& source, const smart_ptr<I_Link>& target)
{
    ForEachLinked(*source,
                  [&](uint32_t a, const smart_ptr<ArraySet>& partners)
                  {
                      for (const uint32_t* b = partners->get_Begin(); b != partners->get_End(); ++b)
                          LinkPair(target, a, *b);
                  });
}

void Convert_LinkOnRecIDsData_To_RDB(const smart_ptr<I_Link>& source, const smart_ptr<I_Link>& target)
{
    const I_LinkOnValues* values = static_cast<const I_LinkOnValues*>(target->QueryInterface(IID_I_LinkOnValues));
    if (!values)
        throw xInternalError(kErrInternalInvalidParameter, "Convert_LinkOnRecIDsData_To_RDB");
    const smart_ptr<I_Field> key = values->get_PrimaryKeyField(1);
    const smart_ptr<I_Field> pointer = values->get_ForeignKeyField(1);
    const smart_ptr<I_Field> recIDs = source->get_Table(1)->get_Field(String(u"RecID"));
    const auto fail = [&](uint32_t code)
    { throw xLinkError(code, source->get_LinkName().c_str(), target->get_LinkName().c_str()); };
    // A method has no stored value to overwrite, so it cannot receive the RecIDs. The RecID field
    // itself is exempt because it already holds them and is not written.
    if (key->get_IsMethod() && key.get() != recIDs.get())
        fail(kErrLinkConvertTargetKeyMethod);
    if (pointer->get_IsMethod())
        fail(kErrLinkConvertTargetPtrMethod);
    I_FieldEx* pointerEx = static_cast<I_FieldEx*>(pointer->QueryInterface(IID_I_FieldEx));
    if (!pointerEx)
        throw xInternalError(kErrInternalInvalidParameter, "Convert_LinkOnRecIDsData_To_RDB");
    // The keys become the RecIDs of their records; the index is rebuilt once after.
    if (key.get() != recIDs.get())
    {
        // From here on the former key values are lost, so the tests above have to come first.
        key->put_Indexed(false);
        Convert_Data(key.get(), recIDs.get());
        key->put_Indexed(true);
    }
    // With each key equal to its record's RecID, storing the parent's RecID in the pointer makes
    // the values match: a parent with RecID 7 has key 7, and its children get 7.
    WriteParentRecIDs(*source, pointerEx);
}

void Convert_LinkData_To_ObjectPtr(const smart_ptr<I_Link>& source, const smart_ptr<I_Link>& target)
{
    // The field is the link here: the same object answers for both, and a child is linked by
    // storing its parent's RecID in it.
    I_FieldEx* pointer = static_cast<I_FieldEx*>(target->QueryInterface(IID_I_FieldEx));
    if (!pointer)
        throw xInternalError(kErrInternalInvalidParameter, "Convert_LinkData_To_ObjectPtr");
    WriteParentRecIDs(*source, pointer);
}

void ConvertRecIDs(const smart_ptr<I_FieldEx>& target, const smart_ptr<I_FieldEx>& key,
                   const smart_ptr<I_Field>& pointer)
{
    if (!target || !key || !pointer)
        throw xInternalError(kErrInternalInvalidParameter, "ConvertRecIDs");
    const smart_ptr<I_TableEx> keyTable = key->get_TableEx();
    // The loop below searches this field once per former id, so it is indexed first; the index
    // stays on afterwards.
    pointer->put_Indexed(true);
    const smart_ptr<I_Value> keyValue = key->get_Value()->Clone(false);
    const smart_ptr<I_Value> recID = target->get_Value()->Clone(false);
    const smart_ptr<I_TableStorage> storage = keyTable ? keyTable->get_Storage() : nullptr;
    const uint32_t records = storage ? storage->get_PhysicalRecordCount() : 0;
    for (uint32_t i = 1; i <= records; ++i)
    {
        if (!keyTable->get_RecordExists(i))
            continue;
        key->ReadValue(i, keyValue);
        // A record without former id (one that was there before the copy: NULL, or
        // 0 in a field that keeps no NULL) is named by no pointer; searching for it
        // would find every pointer without a former id.
        if (keyValue->get_IsNull() || keyValue->get_ULong() == 0)
            continue;
        const smart_ptr<ArraySet> pointing = pointer->FindValueAsArraySet(keyValue, nullptr, 0xFFFFFFFF, kSearchIndex);
        if (!pointing || pointing->get_Count() == 0)
            continue;
        // A record that had id 12 before the copy and now has RecID 5 holds 12 in `key`; the
        // records whose `pointer` is 12 get 5 in `target`. If two records hold the same former id,
        // the later one wins.
        recID->put_ULong(i);
        RunApplyFormula(target, smart_ptr<ModifyFormula>(new ReplaceFormula(recID)), pointing);
    }
    // Uniqueness is carried over after the loop, when the target holds its final values, rather
    // than while it is being filled.
    if (pointer->get_Unique())
        target->put_Unique(true);
}

void Convert_RDBData_To_RDB(const smart_ptr<I_Link>&, const smart_ptr<I_Link>&)
{
    throw xFeatureError(kErrFeatureNotSupported, "Convert RDB to RDB");
}

void ConvertLinks_To_MM_Checks(const smart_ptr<I_Link>& first, const smart_ptr<I_Link>& second,
                               const smart_ptr<I_Link>& target)
{
    const SideKinds targetKinds = KindsOf(*target);
    if (targetKinds.left != kSideMany || targetKinds.right != kSideMany)
        ThrowMergeError(kErrLinkConvertTargetMustBeMM, *first, *second, *target);
    if (first.get() == second.get() || first.get() == target.get() || second.get() == target.get())
        ThrowMergeError(kErrLinkConvert, *first, *second, *target);
    // With One on both left sides a middle record leads to at most one record at either end, so it
    // stands for at most one pair.
    if (KindsOf(*first).left != kSideOne || KindsOf(*second).left != kSideOne)
        ThrowMergeError(kErrLinkConvertSourceLinkType, *first, *second, *target);
    if (first->get_Table(2).get() != second->get_Table(2).get())
        ThrowMergeError(kErrLinkConvertSourcesNotCorresponded, *first, *second, *target);
    const I_Table* targetFirst = target->get_Table(1).get();
    const I_Table* targetSecond = target->get_Table(2).get();
    const I_Table* firstStart = first->get_Table(1).get();
    const I_Table* secondStart = second->get_Table(1).get();
    if ((targetFirst == firstStart && targetSecond != secondStart) ||
        (targetFirst == secondStart && targetSecond != firstStart))
        ThrowMergeError(kErrLinkConvertDifferentTables, *first, *second, *target);
    if (LinksSomething(*target))
        ThrowMergeError(kErrLinkConvertTargetNotEmpty, *first, *second, *target);
}

void Convert_LinksData_To_MM(const smart_ptr<I_Link>& first, const smart_ptr<I_Link>& second,
                             const smart_ptr<I_Link>& target)
{
    const smart_ptr<I_Table> firstEnd = first->get_Table(1);
    const smart_ptr<I_Table> secondEnd = second->get_Table(1);
    const smart_ptr<I_Table> middle = first->get_Table(2);
    // The walk runs over the end table with more records, the first link's on a tie.
    const bool exchanged = firstEnd->get_RecordCount() < secondEnd->get_RecordCount();
    // For 10 records at the first end and 100 at the second, `exchanged` is true and the second
    // end is walked. The two links are swapped along with their tables so that walkedLink starts
    // at `walked`.
    const smart_ptr<I_Table> walked = exchanged ? secondEnd : firstEnd;
    const smart_ptr<I_Table> other = exchanged ? firstEnd : secondEnd;
    const smart_ptr<I_Link> walkedLink = exchanged ? second : first;
    const smart_ptr<I_Link> otherLink = exchanged ? first : second;
    for (bool more = walked->FirstRecord(); more; more = walked->NextRecord())
    {
        const uint32_t x = walked->get_RecID();
        const smart_ptr<ArraySet> middles = walkedLink->FindLinked(x, walked, middle, kToChild);
        if (!middles)
            continue;
        for (const uint32_t* m = middles->get_Begin(); m != middles->get_End(); ++m)
        {
            const smart_ptr<ArraySet> ends = otherLink->FindLinked(*m, middle, other, kToParent);
            if (!ends)
                continue;
            // The pair keeps the first link's record in front whichever end is walked. If middle
            // record 3 belongs to record 2 of the first end and 8 of the second, the target gets
            // (2, 8) from either walk. Two middle records joining the same ends ask for the same
            // pair twice.
            for (const uint32_t* y = ends->get_Begin(); y != ends->get_End(); ++y)
                if (exchanged)
                    LinkPair(target, *y, x);
                else
                    LinkPair(target, x, *y);
        }
    }
}

} // namespace qmx
