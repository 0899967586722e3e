/*
 * Tests how locale, collator, storage encoding and I/O encoding pass down a tree of database,
 * table and field. An object either owns a setting or borrows its parent's, and borrowing is
 * checked by comparing pointers, not just values. Setters normally update the borrowing children,
 * run their hooks and write to the catalogue at once, except for the I/O encoding, which is not
 * stored. While the database is opening, writes are held back and children are moved only off a
 * setting that is being released. The later tests delete parents, sources and clones to check that
 * no object is left with a setting that has gone.
 */
#include "engine/schema/Localizable_Imp.h"

#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/Property.h"
#include "base/io/PropertyContainer.h"
#include "engine/database/Locale_ICU.h"
#include "icu/Converter_ICU.h"
#include "tests/engine/database/FakeSchemaObject.h"
#include "tests/engine/database/IcuTestBinding.h"

namespace qmx
{
namespace
{

using test::FakeLocalizableObject;
using test::FakeSchema;
using test::TextOf;
using Object = smart_ptr<FakeLocalizableObject>;

// The database -> table -> String field tree of the engine, over one fake catalogue.
// The system localizable is the test double, whose I/O converter is ISO-8859-1.
class LocalizableTest : public test::IcuTest
{
protected:
    // The base set-up runs first so that the ICU binding is ready before a test builds objects
    // that use it.
    void SetUp() override
    {
        IcuTest::SetUp();
        mSchema = new FakeSchema();
    }

    // The database has no parent, so it is the root of the tree and starts with a locale and
    // collation attributes of its own.
    Object MakeDatabase() { return Object(new FakeLocalizableObject(true, false, nullptr, mSchema)); }
    // Returns a table that is already attached, so later changes to the database reach it. Parents
    // are passed as raw pointers and are not kept alive by their children, which is what lets the
    // destruction tests release a parent first.
    Object MakeTable(FakeLocalizableObject* database)
    {
        Object table(new FakeLocalizableObject(false, false, database, mSchema));
        table->put_Parent(database, true);
        return table;
    }
    Object MakeField(FakeLocalizableObject* table)
    {
        Object field(new FakeLocalizableObject(false, true, table, mSchema));
        field->put_Parent(table, true);
        return field;
    }

    // Returns a copy because the Locale_ICU is a temporary that ends with the return statement; a
    // pointer into it would dangle.
    static std::string DefaultLocaleName() { return Locale_ICU(nullptr).getName(); }

    // One catalogue serves every object of a test; items are told apart by the object they were
    // stored for.
    smart_ptr<FakeSchema> mSchema;
};

// Attribute n maps to kind 42 + n and back; strength, for example, is attribute 5 and kind 47. The
// numbers are part of what is stored, so shifting either enumeration would misread existing items.
TEST(LocalizableKinds, CollationAttributesMapToKinds42To49)
{
    for (int32_t attribute = 0; attribute < kColAttr_Count; ++attribute)
    {
        const SysItemKind kind = get_SysItemKind(UColAttribute(attribute));
        EXPECT_EQ(42 + attribute, kind);
        EXPECT_EQ(attribute, get_ColAttribute(kind));
    }
    EXPECT_EQ(kSysItem_Strength, get_SysItemKind(kColAttr_Strength));
    for (int32_t outside : {-1, 8, 100})
        EXPECT_EQ(kSysItem_None, get_SysItemKind(UColAttribute(outside))) << outside;
    // 41 and 50 are the neighbours of the valid range 42 to 49, so an error of one at either end
    // is caught.
    for (int32_t outside : {-1, 0, 41, 50})
        EXPECT_EQ(-1, get_ColAttribute(SysItemKind(outside))) << outside;
}

// Follows one tree through changes at the top. The plain field must track the database through the
// table, while the field with its own locale must stay as it is.
TEST_F(LocalizableTest, ChildrenInheritAndFollowTheDatabase)
{
    Object database = MakeDatabase();
    Object table = MakeTable(database.get());
    Object field = MakeField(table.get());
    Object french = MakeField(table.get());
    french->put_LocaleName("fr_FR");
    // Taken after the field's own locale is set, because that setter may run the hook itself; only
    // a change from here on would mean that the database's locale reached the field.
    const int32_t frenchHooks = french->mLocaleHooks;

    EXPECT_EQ(DefaultLocaleName(), field->get_LocaleName());
    // Equal pointers show that the field borrows the database's objects and holds no copies.
    EXPECT_EQ(database->get_Locale(), field->get_Locale());
    EXPECT_EQ(database->get_Collator(), field->get_Collator());
    EXPECT_FALSE(table->get_HasOwnSettings());
    EXPECT_FALSE(field->get_HasOwnSettings());

    database->put_LocaleName("de_DE");
    EXPECT_STREQ("de_DE", table->get_LocaleName());
    EXPECT_STREQ("de_DE", field->get_LocaleName());
    EXPECT_EQ(database->get_Collator(), field->get_Collator());
    // The hook runs once for each object whose effective locale changed, the database included. A
    // count of 2 on the field would mean that it was reached twice.
    EXPECT_EQ(1, database->mLocaleHooks);
    EXPECT_EQ(1, table->mLocaleHooks);
    EXPECT_EQ(1, field->mLocaleHooks);
    EXPECT_STREQ("fr_FR", french->get_LocaleName()) << "an own locale is kept";
    EXPECT_EQ(frenchHooks, french->mLocaleHooks);
    EXPECT_EQ(u"de_DE", mSchema->Text(database.get(), kSysItem_LocaleName));
    EXPECT_EQ(u"fr_FR", mSchema->Text(french.get(), kSysItem_LocaleName));

    database->put_StorageEncoding("UTF-8");
    database->put_IOEncoding("ISO-8859-1");
    database->put_CollationAttribute(kColAttr_Strength, kColVal_Primary);
    EXPECT_EQ(u"UTF-8", TextOf(field->get_StorageEncoding()));
    EXPECT_EQ(database->get_StorageConverter(), field->get_StorageConverter());
    EXPECT_EQ(1, field->mStorageHooks);
    EXPECT_EQ(u"ISO-8859-1", TextOf(field->get_IOEncoding()));
    EXPECT_EQ(kColVal_Primary, field->get_CollationAttribute(kColAttr_Strength));
    // Collation values are stored as decimal numbers, and ICU's primary strength is 0.
    EXPECT_EQ(u"0", mSchema->Text(database.get(), kSysItem_Strength));
    EXPECT_EQ(u"<none>", mSchema->Text(database.get(), kSysItem_IOEncoding)) << "the I/O encoding is never stored";

    // The very text of the current name changes nothing.
    I_Locale* locale = database->get_Locale();
    // The argument points into the name held by the current locale. Replacing that locale before
    // comparing names would leave the argument dangling, so both the object and the hook count
    // must stay unchanged.
    database->put_LocaleName(database->get_LocaleName());
    EXPECT_EQ(locale, database->get_Locale());
    EXPECT_EQ(1, database->mLocaleHooks);

    // An empty name gives an inheriting object its parent's locale back.
    table->put_LocaleName("it_IT");
    EXPECT_STREQ("it_IT", field->get_LocaleName());
    // The table gives up it_IT and borrows again, and the field below it has to move along to the
    // database's locale and collator.
    table->put_LocaleName("");
    EXPECT_FALSE(table->get_HasOwnLocale());
    EXPECT_EQ(database->get_Locale(), field->get_Locale());
    EXPECT_EQ(database->get_Collator(), field->get_Collator());
}

// Native UTF-16 needs no converter, while a swapped database needs one for the opposite byte
// order, UTF-16BE. Case and hyphen in the name do not matter, and an unknown or empty name falls
// back to UTF-16.
TEST_F(LocalizableTest, StorageEncodingChoices)
{
    struct Case
    {
        const char* name;
        bool needSwap;
        const char16_t* encoding;
        // Whether a converter object must exist after the call; a null converter stands for native
        // UTF-16.
        bool converter;
    };
    const Case cases[] = {
        {"utf16", false, u"UTF-16", false}, {"UTF-16", false, u"UTF-16", false},
        {"utf16", true, u"UTF-16BE", true}, {"UTF16", true, u"UTF-16BE", true},
        {"UTF-8", false, u"UTF-8", true},   {"no-such-encoding", false, u"UTF-16", false},
        {"", false, u"UTF-16", false},
    };
    for (const Case& c : cases)
    {
        Object database = MakeDatabase();
        // Set before the encoding, because the setter looks at it to choose between no converter
        // and UTF-16BE.
        database->mNeedSwap = c.needSwap;
        database->put_StorageEncoding(c.name);
        EXPECT_EQ(c.encoding, TextOf(database->get_StorageEncoding())) << c.name << " swap " << c.needSwap;
        EXPECT_EQ(c.converter, database->get_StorageConverter() != nullptr) << c.name << " swap " << c.needSwap;
        // Holds for each row, even for those without a converter: having made a choice is tracked
        // apart from the converter pointer.
        EXPECT_TRUE(database->get_HasOwnStorageConverter()) << c.name << " swap " << c.needSwap;
    }

    // A database that was never given an encoding also reports UTF-16, but does not count it as an
    // own setting.
    Object plain = MakeDatabase();
    EXPECT_EQ(u"UTF-16", TextOf(plain->get_StorageEncoding()));
    EXPECT_EQ(u"UTF-16", TextOf(plain->get_IOEncoding()));
    EXPECT_FALSE(plain->get_HasOwnStorageConverter());
}

// Setting an encoding compares the new converter with the current one by encoding, so an alias
// changes nothing, while a different encoding of the same ICU type does replace it.
TEST_F(LocalizableTest, StorageEncodingKeepsAnEqualConverterAndTakesAnotherOfTheSameType)
{
    Object database = MakeDatabase();
    Object table = MakeTable(database.get());
    database->put_StorageEncoding("UTF-8");
    I_Converter* utf8 = database->get_StorageConverter();
    const int32_t hooks = database->mStorageHooks;

    // "utf8" is another name for UTF-8, so the converter object must be the same one as before and
    // no hook may run.
    database->put_StorageEncoding("utf8");
    EXPECT_EQ(utf8, database->get_StorageConverter()) << "a new converter equal to the current one is discarded";
    EXPECT_EQ(hooks, database->mStorageHooks);
    EXPECT_EQ(u"UTF-8", TextOf(table->get_StorageEncoding()));

    // Both are table-driven converters of one ICU type, but different encodings.
    ASSERT_EQ(Converter_ICU("windows-1250").getType(), Converter_ICU("ISO-8859-2").getType());
    // The expected name is asked of ICU, which may report an encoding under another name than the
    // one requested.
    const std::u16string latin2 = TextOf(Converter_ICU("ISO-8859-2").get_Encoding());
    ASSERT_NE(TextOf(Converter_ICU("windows-1250").get_Encoding()), latin2);
    database->put_StorageEncoding("windows-1250");
    // A comparison by converter type alone would take these two as equal and leave windows-1250 in
    // force.
    database->put_StorageEncoding("ISO-8859-2");
    EXPECT_EQ(latin2, TextOf(database->get_StorageEncoding()));
    EXPECT_EQ(latin2, TextOf(table->get_StorageEncoding()));
}

// A null converter can mean "inherits nothing" or "chose UTF-16". Under a parent that converts,
// only the own flag tells the two apart, and without it the table would fall back to the parent's
// ISO-8859-1.
TEST_F(LocalizableTest, ExplicitUtf16IsAnOwnSettingUnderAConvertingParent)
{
    Object database = MakeDatabase();
    Object table = MakeTable(database.get());
    Object field = MakeField(table.get());
    database->put_StorageEncoding("ISO-8859-1");
    ASSERT_NE(nullptr, field->get_StorageConverter());
    const int32_t hooks = field->mStorageHooks;

    table->put_StorageEncoding("UTF-16");
    EXPECT_EQ(nullptr, table->get_StorageConverter());
    EXPECT_TRUE(table->get_HasOwnStorageConverter()) << "it must be written and survive the parent's setting";
    EXPECT_EQ(nullptr, field->get_StorageConverter());
    // The field goes from borrowing a converter to having none, which is a change of its storage
    // form and must run the hook once.
    EXPECT_EQ(hooks + 1, field->mStorageHooks);
    table->WriteProperties();
    EXPECT_EQ(u"UTF-16", mSchema->Text(table.get(), kSysItem_StorageEncoding));

    // The change stops at the table, which has its own setting, so the field keeps following the
    // table and not the database.
    database->put_StorageEncoding("UTF-8");
    EXPECT_EQ(u"UTF-16", TextOf(field->get_StorageEncoding()));
}

// Covers ownership of single attributes, the "take the parent's value" request, refused arguments
// and an object outside the tree.
TEST_F(LocalizableTest, CollationAttributes)
{
    Object database = MakeDatabase();
    Object table = MakeTable(database.get());
    Object field = MakeField(table.get());
    // A root has no parent to borrow from, so all its attributes count as its own.
    for (int32_t attribute = 0; attribute < kColAttr_Count; ++attribute)
        EXPECT_TRUE(database->get_HasOwnCollationAttribute(UColAttribute(attribute))) << attribute;
    EXPECT_FALSE(table->get_HasOwnCollationAttributes());

    table->put_CollationAttribute(kColAttr_Strength, kColVal_Primary);
    EXPECT_NE(database->get_Collator(), table->get_Collator()) << "a collator of its own, from the borrowed locale";
    EXPECT_EQ(database->get_Locale(), table->get_Locale());
    EXPECT_TRUE(table->get_HasOwnCollationAttribute(kColAttr_Strength));
    // An attribute is its own only where it differs from the parent's. The table now has a
    // separate collator, but its case-first value still equals the database's.
    EXPECT_FALSE(table->get_HasOwnCollationAttribute(kColAttr_CaseFirst));
    EXPECT_TRUE(table->get_HasOwnCollationAttributes());
    EXPECT_EQ(kColVal_Tertiary, database->get_CollationAttribute(kColAttr_Strength));
    EXPECT_EQ(table->get_Collator(), field->get_Collator()) << "a borrowed collator follows the parent's";
    EXPECT_EQ(kColVal_Primary, field->get_CollationAttribute(kColAttr_Strength));
    EXPECT_EQ(1, table->mStrengthHooks);
    EXPECT_EQ(u"0", mSchema->Text(table.get(), kSysItem_Strength));

    // -1 on an object with its own locale takes the parent's value, and only that.
    Object french = MakeField(table.get());
    french->put_LocaleName("fr_FR");
    // Removes what put_LocaleName stored, so that an item found below could only come from the
    // default request.
    mSchema->Clear();
    french->put_CollationAttribute(kColAttr_Strength, kColVal_Default);
    EXPECT_EQ(kColVal_Primary, french->get_CollationAttribute(kColAttr_Strength));
    // Taking over the parent's value neither runs the strength hook nor stores an item, although
    // the field's effective strength is now the table's primary.
    EXPECT_EQ(0, french->mStrengthHooks);
    EXPECT_EQ(u"", mSchema->Kinds(french.get()));
    // Moves the strength away from tertiary first; otherwise the return to ICU's tertiary in the
    // next step could not be seen.
    database->put_CollationAttribute(kColAttr_Strength, kColVal_Secondary);
    database->put_CollationAttribute(kColAttr_Strength, kColVal_Default);
    EXPECT_EQ(kColVal_Tertiary, database->get_CollationAttribute(kColAttr_Strength)) << "a root goes back to ICU's";

    // -1 and 8 lie just outside the eight attributes 0 to 7. Both must throw, with the same error
    // code; the failure line is reached only when the call returns.
    for (int32_t attribute : {-1, 8})
    {
        try
        {
            table->put_CollationAttribute(UColAttribute(attribute), kColVal_On);
            ADD_FAILURE() << attribute;
        }
        catch (const xInternalError& e)
        {
            EXPECT_EQ(0x99513u, e.get_ErrorCode());
        }
    }
    EXPECT_THROW(table->put_CollationAttribute(kColAttr_Strength, UColAttributeValue(99)), xInternalError);
    EXPECT_EQ(kColVal_Primary, table->get_CollationAttribute(kColAttr_Strength)) << "a refused value changes nothing";

    // Never attached to a parent, so it has neither locale nor collator. Reading gives the neutral
    // answers, the default value and an empty name, while setting an attribute has nothing to work
    // on and throws.
    Object unattached(new FakeLocalizableObject(false, true, nullptr, nullptr));
    EXPECT_EQ(kColVal_Default, unattached->get_CollationAttribute(kColAttr_Strength));
    EXPECT_STREQ("", unattached->get_LocaleName());
    EXPECT_THROW(unattached->put_CollationAttribute(kColAttr_Strength, kColVal_Primary), xInternalError);
}

// A field that borrows its table's collator and takes one attribute of its own
// keeps the others as the table has them: an attribute is its own only where it
// differs from the table's, and a dump, which writes the own attributes only,
// rebuilds the same collator.
TEST_F(LocalizableTest, AnOwnAttributeLeavesTheInheritedOnesAsTheParentHasThem)
{
    Object database = MakeDatabase();
    Object table = MakeTable(database.get());
    Object field = MakeField(table.get());
    // Upper-first differs from the value the plain locale would give, so a field collator rebuilt
    // from the locale alone would lose it and fail below.
    table->put_CollationAttribute(kColAttr_CaseFirst, kColVal_UpperFirst);
    ASSERT_EQ(table->get_Collator(), field->get_Collator());

    field->put_CollationAttribute(kColAttr_Strength, kColVal_Secondary);
    EXPECT_NE(table->get_Collator(), field->get_Collator());
    EXPECT_EQ(kColVal_Secondary, field->get_CollationAttribute(kColAttr_Strength));
    EXPECT_EQ(kColVal_UpperFirst, field->get_CollationAttribute(kColAttr_CaseFirst));
    // The field has a collator of its own by now, but the case-first value in it still matches the
    // table's and must not be reported as own.
    EXPECT_FALSE(field->get_HasOwnCollationAttribute(kColAttr_CaseFirst));
    EXPECT_TRUE(field->get_HasOwnCollationAttribute(kColAttr_Strength));
}

// Kind 39 is the locale name, 40 the storage encoding and 42 to 49 the collation attributes. An
// own locale brings an own collator with it, so its row lists the attributes as well, and changing
// a single attribute writes all eight.
TEST_F(LocalizableTest, WritePropertiesWritesOnlyOwnSettings)
{
    struct Case
    {
        const char* what;
        // Applies one setting to a fresh table; the first row applies none.
        std::function<void(FakeLocalizableObject&)> set;
        std::u16string kinds;
    };
    const Case cases[] = {
        {"nothing own", [](FakeLocalizableObject&) {}, u""},
        {"locale", [](FakeLocalizableObject& t) { t.put_LocaleName("fr_FR"); }, u"39 42 43 44 45 46 47 48 49 "},
        {"collation", [](FakeLocalizableObject& t) { t.put_CollationAttribute(kColAttr_Strength, kColVal_Primary); },
         u"42 43 44 45 46 47 48 49 "},
        {"storage", [](FakeLocalizableObject& t) { t.put_StorageEncoding("UTF-8"); }, u"40 "},
        {"I/O", [](FakeLocalizableObject& t) { t.put_IOEncoding("UTF-8"); }, u""},
    };
    Object database = MakeDatabase();
    for (const Case& c : cases)
    {
        Object table = MakeTable(database.get());
        c.set(*table);
        // The setters store their items at once, so the catalogue is emptied to leave only what
        // WriteProperties itself writes.
        mSchema->Clear();
        table->WriteProperties();
        EXPECT_EQ(c.kinds, mSchema->Kinds(table.get())) << c.what;
    }

    // Combines the three storable settings and checks their texts, since the table above checks
    // only which kinds are written.
    Object table = MakeTable(database.get());
    table->put_LocaleName("fr_FR");
    table->put_StorageEncoding("ISO-8859-1");
    table->put_CollationAttribute(kColAttr_Strength, kColVal_Secondary);
    mSchema->Clear();
    table->WriteProperties();
    EXPECT_EQ(u"fr_FR", mSchema->Text(table.get(), kSysItem_LocaleName));
    EXPECT_EQ(u"ISO-8859-1", mSchema->Text(table.get(), kSysItem_StorageEncoding));
    EXPECT_EQ(u"1", mSchema->Text(table.get(), kSysItem_Strength));
    // 16 is ICU's "off" value. This attribute was never set here: the value in force in the
    // collator is written, not just the changed one.
    EXPECT_EQ(u"16", mSchema->Text(table.get(), kSysItem_FrenchCollation));
}

// Reads twice, first from an empty catalogue and then from one with planted items, and checks that
// reading neither writes nor runs hooks.
TEST_F(LocalizableTest, ReadPropertiesRestoresWhatWasStored)
{
    Object database = MakeDatabase();
    // Set before reading: with the flag off, applying the values would store them again and run
    // the hooks.
    database->mDbOpening = true;
    database->ReadProperties();
    EXPECT_EQ(u"UTF-16", TextOf(database->get_StorageEncoding()));
    EXPECT_TRUE(database->get_HasOwnStorageConverter()) << "a root without kind 40 stands for UTF-16";
    EXPECT_EQ(DefaultLocaleName(), database->get_LocaleName());

    // The items are planted directly in the catalogue, not through the setters, so the database
    // object knows nothing of them until it reads.
    mSchema->SetProperty(database, kSysItem_LocaleName, u"de_DE");
    mSchema->SetProperty(database, kSysItem_StorageEncoding, u"ISO-8859-1");
    mSchema->SetProperty(database, kSysItem_Strength, u"0");
    database->ReadProperties();
    EXPECT_STREQ("de_DE", database->get_LocaleName());
    EXPECT_EQ(u"ISO-8859-1", TextOf(database->get_StorageEncoding()));
    EXPECT_EQ(kColVal_Primary, database->get_CollationAttribute(kColAttr_Strength));
    // These are exactly the three planted kinds. A write-back of the collation would have added
    // the rest of 42 to 49.
    EXPECT_EQ(u"39 40 47 ", mSchema->Kinds(database.get())) << "nothing is written back while opening";
    EXPECT_EQ(0, database->mLocaleHooks);
    EXPECT_EQ(0, database->mStrengthHooks);

    Object table = MakeTable(database.get());
    // No items are stored for the table, so reading must leave it borrowing from the database.
    table->ReadProperties();
    EXPECT_FALSE(table->get_HasOwnStorageConverter()) << "a child without kind 40 inherits";
    EXPECT_FALSE(table->get_HasOwnLocale());
    EXPECT_STREQ("de_DE", table->get_LocaleName());
}

// The table owned nothing before, so its new settings release nothing and the field can go on
// borrowing the database's live objects. The contrast is with the next test, where the old setting
// is released and the children have to move.
TEST_F(LocalizableTest, SettersDoNotPropagateOrWriteWhileTheDatabaseOpens)
{
    Object database = MakeDatabase();
    Object table = MakeTable(database.get());
    Object field = MakeField(table.get());
    // Done before opening starts, so that it still reaches the table and the field; the clearing
    // that follows keeps its traces out of the checks on stored items.
    database->put_IOEncoding("UTF-8");
    mSchema->Clear();
    database->mDbOpening = true;

    table->put_LocaleName("de_DE");
    table->put_CollationAttribute(kColAttr_Strength, kColVal_Primary);
    table->put_IOEncoding("ISO-8859-1");
    database->put_CollationAttribute(kColAttr_CaseLevel, kColVal_On);

    EXPECT_STREQ("de_DE", table->get_LocaleName());
    EXPECT_EQ(kColVal_Primary, table->get_CollationAttribute(kColAttr_Strength));
    EXPECT_EQ(u"ISO-8859-1", TextOf(table->get_IOEncoding()));
    // The field sits below the table but still points at the database's locale, because the
    // table's new one was not passed down.
    EXPECT_EQ(database->get_Locale(), field->get_Locale());
    EXPECT_EQ(database->get_Collator(), field->get_Collator());
    EXPECT_EQ(database->get_IOConverter(), field->get_IOConverter());
    // The counters only count up, so a sum of zero means that each of them is zero.
    EXPECT_EQ(0, table->mLocaleHooks + table->mStrengthHooks + field->mLocaleHooks);
    EXPECT_EQ(u"", mSchema->Kinds(table.get()));
    EXPECT_EQ(u"", mSchema->Kinds(database.get()));
}

// A setting that an object lets go while its database opens is never left behind in
// a child: the children that borrowed it are moved to the new one first.
TEST_F(LocalizableTest, ChildrenNeverKeepAReleasedSettingWhileTheDatabaseOpens)
{
    // The moves must not depend on whether the database reports itself as static, so the whole
    // scenario runs for both.
    for (bool isStatic : {false, true})
    {
        Object database = MakeDatabase();
        Object table = MakeTable(database.get());
        Object field = MakeField(table.get());
        Object own = MakeField(table.get());
        // An own converter must be passed over when the database's converter is replaced.
        own->put_StorageEncoding("UTF-8");
        database->put_StorageEncoding("ISO-8859-1");
        database->put_IOEncoding("ISO-8859-1");
        const int32_t hooks = field->mStorageHooks;
        database->mDbOpening = true;
        database->mIsStatic = isStatic;

        // The database owned the ISO-8859-1 converter that the table and the field were borrowing.
        // Replacing it releases that object, so both must point at the new one even though the
        // database is opening.
        database->put_StorageEncoding("windows-1252");
        EXPECT_EQ(database->get_StorageConverter(), table->get_StorageConverter()) << isStatic;
        EXPECT_EQ(database->get_StorageConverter(), field->get_StorageConverter()) << isStatic;
        EXPECT_EQ(hooks + 1, field->mStorageHooks) << "its value conversion lets go too; static " << isStatic;
        EXPECT_EQ(u"UTF-8", TextOf(own->get_StorageEncoding())) << isStatic;

        // A database owns a locale from the start, so even its first explicit name releases one
        // that the field was borrowing.
        database->put_LocaleName("de_DE");
        EXPECT_EQ(database->get_Locale(), field->get_Locale()) << isStatic;
        EXPECT_EQ(database->get_Collator(), field->get_Collator()) << isStatic;

        database->put_IOEncoding("UTF-8");
        EXPECT_EQ(database->get_IOConverter(), field->get_IOConverter()) << isStatic;
    }
}

// When a parent goes, its children fall back to the platform's locale and to no converters,
// instead of keeping pointers to what the parent owned or borrowed.
TEST_F(LocalizableTest, ChildrenOfADestroyedParentBecomeRoots)
{
    Object database = MakeDatabase();
    Object table = MakeTable(database.get());
    Object field = MakeField(table.get());
    database->put_LocaleName("de_DE");
    database->put_StorageEncoding("UTF-8");
    database->put_IOEncoding("ISO-8859-1");

    // Clears the link to the schema parent before the table is released, so that the field does
    // not keep a pointer to it.
    field->put_SchemaParent(nullptr);
    table.reset();
    EXPECT_EQ(nullptr, field->get_Parent().get());
    EXPECT_EQ(DefaultLocaleName(), field->get_LocaleName());
    EXPECT_TRUE(field->get_HasOwnLocale());
    EXPECT_EQ(nullptr, field->get_StorageConverter());
    EXPECT_EQ(nullptr, field->get_IOConverter());
    // The database outlives the table and still changes its own locale; the field no longer hangs
    // below it and must not see the change.
    database->put_LocaleName("it_IT");
    EXPECT_EQ(DefaultLocaleName(), field->get_LocaleName()) << "it left the tree";

    // The grandchildren follow their parent when it becomes a root.
    Object second = MakeTable(database.get());
    Object secondField = MakeField(second.get());
    // Now the root goes and the middle object stays. The table becomes a root with a new locale
    // and collator, and its field must borrow exactly those objects.
    second->put_SchemaParent(nullptr);
    database.reset();
    EXPECT_EQ(nullptr, second->get_Parent().get());
    EXPECT_EQ(second->get_Locale(), secondField->get_Locale());
    EXPECT_EQ(second->get_Collator(), secondField->get_Collator());
    EXPECT_EQ(nullptr, secondField->get_StorageConverter());
}

// Both conversions return a pointer one past the last unit written. A converter given as argument
// comes first, then the object's own or inherited one, and last the system localizable's.
TEST_F(LocalizableTest, ConvertsEightBitTextThroughTheChosenConverter)
{
    Object database = MakeDatabase();
    Object table = MakeTable(database.get());
    Converter_ICU utf8("UTF-8");

    UChar units[8];
    // The two bytes C3 A9 are one character in UTF-8, so one unit is written. Read as ISO-8859-1
    // further down they are two characters, so the end pointer alone shows which converter was
    // used.
    EXPECT_EQ(units + 1, table->ConvertToUnicode("\xC3\xA9", 2, units, 8, &utf8));
    EXPECT_EQ(u"\u00E9", std::u16string(units));
    // No converter of its own or of its parents: the system localizable's (ISO-8859-1).
    EXPECT_EQ(units + 2, table->ConvertToUnicode("\xC3\xA9", 2, units, 8, nullptr));
    EXPECT_EQ(u"\u00C3\u00A9", std::u16string(units));
    database->put_IOEncoding("UTF-8");
    // The table now borrows the database's UTF-8, which takes precedence over the system's
    // converter, so the count is back to one.
    EXPECT_EQ(units + 1, table->ConvertToUnicode("\xC3\xA9", 2, units, 8, nullptr));

    // Guards the unit just behind a capacity of 3. Three characters fill that capacity completely
    // and leave no room for a terminating zero, so the mark must survive.
    units[3] = u'#';
    EXPECT_EQ(units + 3, table->ConvertToUnicode("abc", 3, units, 3, nullptr));
    EXPECT_EQ(u'#', units[3]) << "no zero beyond the capacity";
    EXPECT_EQ(units + 2, table->ConvertToUnicode("abcdef", 6, units, 2, nullptr)) << "overflow: the whole capacity";

    char bytes[8];
    // With no converter given, the inherited UTF-8 turns one unit into two bytes.
    EXPECT_EQ(bytes + 2, table->ConvertFromUnicode(u"\u00E9", 1, bytes, 8, nullptr));
    EXPECT_STREQ("\xC3\xA9", bytes);
    Converter_ICU latin1("ISO-8859-1");
    // The explicit converter overrides the inherited UTF-8: the same character becomes the single
    // byte E9.
    EXPECT_EQ(bytes + 1, table->ConvertFromUnicode(u"\u00E9", 1, bytes, 8, &latin1));
    EXPECT_STREQ("\xE9", bytes);
}

// A null container and one without a locale name both leave the field inheriting; the name is what
// gives it a locale of its own.
TEST_F(LocalizableTest, CreationPropertiesSetTheLocale)
{
    Object database = MakeDatabase();
    Object table = MakeTable(database.get());
    Object field = MakeField(table.get());

    field->ProcessProperties(nullptr);
    smart_ptr<PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"MaxLength"), String(u"20"))));
    field->ProcessProperties(properties);
    EXPECT_FALSE(field->get_HasOwnLocale());

    // Added to the same container, so the unrelated MaxLength entry stays beside it and must not
    // get in the way.
    properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"localename"), String(u"fr_FR"))));
    field->ProcessProperties(properties);
    EXPECT_STREQ("fr_FR", field->get_LocaleName());
    EXPECT_TRUE(field->get_HasOwnLocale());
}

// A null or empty name means "no own setting". For an object that merely borrows, there is nothing
// to drop and the borrowed converter stays.
TEST_F(LocalizableTest, NoIOEncodingNameLeavesABorrowedConverterAlone)
{
    Object database = MakeDatabase();
    Object table = MakeTable(database.get());
    Object field = MakeField(table.get());
    database->put_IOEncoding("UTF-8");
    // The cast gives both entries the type const char*; a bare nullptr beside a string literal
    // would leave the list without a common element type.
    for (const char* name : {static_cast<const char*>(nullptr), ""})
    {
        SCOPED_TRACE(name ? "empty name" : "null name");
        table->put_IOEncoding(name);
        EXPECT_EQ(database->get_IOConverter(), table->get_IOConverter());
        EXPECT_EQ(database->get_IOConverter(), field->get_IOConverter());
        EXPECT_EQ(u"UTF-8", TextOf(field->get_IOEncoding()));
        EXPECT_FALSE(table->get_HasOwnIOConverter());
    }

    // An own setting is dropped, and the children that borrowed it follow.
    table->put_IOEncoding("ISO-8859-1");
    // Confirms that the field had switched to the table's converter; otherwise the checks after
    // the drop would not show that borrowers are moved off it.
    ASSERT_EQ(u"ISO-8859-1", TextOf(field->get_IOEncoding()));
    table->put_IOEncoding("");
    EXPECT_FALSE(table->get_HasOwnIOConverter());
    // After the drop both objects have no I/O converter at all; the database's UTF-8 is not picked
    // up again by this call.
    EXPECT_EQ(nullptr, table->get_IOConverter());
    EXPECT_EQ(nullptr, field->get_IOConverter());
}

// Covers a source that borrows everything and one with settings of its own. The clone takes the
// source's parent, borrows where the source borrows and owns where the source owns.
TEST_F(LocalizableTest, ClonedFieldHasTheSettingsOfItsSource)
{
    Object database = MakeDatabase();
    Object table = MakeTable(database.get());
    Object source = MakeField(table.get());
    database->put_IOEncoding("UTF-8");
    // Created without parent or schema, so the parent found below was set by InitCloned.
    Object borrowing(new FakeLocalizableObject(false, true, nullptr, nullptr));
    borrowing->InitCloned(*source);
    EXPECT_EQ(table.get(), borrowing->get_Parent().get());
    EXPECT_EQ(source->get_Locale(), borrowing->get_Locale());
    EXPECT_EQ(source->get_Collator(), borrowing->get_Collator());
    EXPECT_EQ(source->get_IOConverter(), borrowing->get_IOConverter());
    EXPECT_FALSE(borrowing->get_HasOwnSettings());

    source->put_LocaleName("fr_FR");
    source->put_StorageEncoding("UTF-8");
    Object clone(new FakeLocalizableObject(false, true, nullptr, nullptr));
    clone->InitCloned(*source);
    EXPECT_EQ(table.get(), clone->get_Parent().get());
    EXPECT_STREQ("fr_FR", clone->get_LocaleName());
    EXPECT_EQ(u"UTF-8", TextOf(clone->get_StorageEncoding()));
    EXPECT_TRUE(clone->get_HasOwnLocale());
    EXPECT_TRUE(clone->get_HasOwnStorageConverter());
    // The source does not own its I/O converter, so the clone must share the very same borrowed
    // object.
    EXPECT_EQ(source->get_IOConverter(), clone->get_IOConverter());

    // Deleting the clone first would damage the source if the two shared an own locale or
    // converter instead of holding separate copies.
    clone.reset();
    EXPECT_STREQ("fr_FR", source->get_LocaleName()) << "the clone deleted nothing of the source";
    EXPECT_EQ(u"UTF-8", TextOf(source->get_StorageEncoding()));
    // The source must still treat its UTF-8 as its own after the clone has gone, and so ignore the
    // table's change.
    table->put_StorageEncoding("ISO-8859-1");
    EXPECT_EQ(u"UTF-8", TextOf(source->get_StorageEncoding()));
}

// A clone may outlive its source, the table and the database, released in any order:
// it holds copies of what the source owns and follows the table like any child, so
// it never reads a deleted setting nor calls into a deleted parent.
TEST_F(LocalizableTest, ClonedFieldOutlivesSourceTableAndDatabaseInAnyOrder)
{
    // The values serve as indexes into the parts array below.
    enum Part
    {
        kSource,
        kTable,
        kDatabase
    };
    // All six orders in which three objects can be released.
    const Part orders[][3] = {{kSource, kTable, kDatabase}, {kSource, kDatabase, kTable},
                              {kTable, kSource, kDatabase}, {kTable, kDatabase, kSource},
                              {kDatabase, kSource, kTable}, {kDatabase, kTable, kSource}};
    for (const auto& order : orders)
    {
        SCOPED_TRACE(::testing::Message() << "release order " << order[0] << order[1] << order[2]);
        // Holds the references of this test in one array, so that an order can release them by
        // index.
        Object parts[3];
        parts[kDatabase] = MakeDatabase();
        parts[kTable] = MakeTable(parts[kDatabase].get());
        parts[kSource] = MakeField(parts[kTable].get());
        parts[kDatabase]->put_IOEncoding("UTF-8");
        parts[kSource]->put_LocaleName("fr_FR");
        parts[kSource]->put_CollationAttribute(kColAttr_Strength, kColVal_Primary);
        parts[kSource]->put_StorageEncoding("UTF-8");

        Object clone(new FakeLocalizableObject(false, true, nullptr, nullptr));
        clone->InitCloned(*parts[kSource]);
        EXPECT_NE(parts[kSource]->get_Locale(), clone->get_Locale()) << "a copy of the source's own locale";
        EXPECT_EQ(parts[kDatabase]->get_IOConverter(), clone->get_IOConverter()) << "borrowed from the table";
        // The clone was linked to the table by InitCloned and not by MakeField; this shows that it
        // is a real child, reached by changes made after the cloning.
        parts[kTable]->put_IOEncoding("ISO-8859-1");
        EXPECT_EQ(u"ISO-8859-1", TextOf(clone->get_IOEncoding())) << "the clone follows its table";

        for (const Part part : order)
        {
            // True from the step that releases the table onward. In the order database, table,
            // source it is false, true, true.
            const bool tableGone = part == kTable || !parts[kTable];
            parts[part].reset();
            // Detaching gives up the clone's own settings too: fr_FR and UTF-8 do not survive the
            // loss of the table.
            if (tableGone)
            {
                // Detached with the table: a root with the default locale, no converters.
                EXPECT_EQ(DefaultLocaleName(), clone->get_LocaleName());
                EXPECT_EQ(u"UTF-16", TextOf(clone->get_StorageEncoding()));
                EXPECT_EQ(u"UTF-16", TextOf(clone->get_IOEncoding()));
                EXPECT_EQ(nullptr, clone->get_Parent().get());
            }
            else
            {
                // As long as the table lives, losing the source or the database must not touch the
                // clone's own copies.
                EXPECT_STREQ("fr_FR", clone->get_LocaleName());
                EXPECT_EQ(kColVal_Primary, clone->get_CollationAttribute(kColAttr_Strength));
                EXPECT_EQ(u"UTF-8", TextOf(clone->get_StorageEncoding()));
            }
        }
        // Released last, when the other three are gone, so its destruction must not reach for any
        // of them.
        clone.reset();
    }
}

} // namespace
} // namespace qmx
