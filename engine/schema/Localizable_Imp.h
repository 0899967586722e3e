// qmx::Localizable_Imp: the text settings that the database, its tables and their
// String, VarChar and Text fields mix in: a locale, a collator with its eight
// attributes, a storage encoding and an I/O encoding.
//
// The objects form a tree (database, table, field). Every setting that an object
// does not own it borrows from its parent: the pointer is the parent's instance,
// which lives as long as the parent. Invariants that every operation keeps:
//   - an object deletes exactly what its own flags mark (a locale of its own always
//     comes with its collator, so own locale implies own collator);
//   - before an object deletes one of its own instances, every descendant that
//     borrowed it points elsewhere (the replacement), so no child ever holds a
//     deleted locale, collator or converter;
//   - children are listed in their parent by uncounted pointers and leave the list
//     before they go away.
// A null storage converter means UTF-16 in the machine's byte order; a null I/O
// converter means the system localizable's I/O converter.
//
// Schema storage (only for an object that is also a qmx::I_SchemaStorable): the
// locale name under kind 39, the storage encoding name under kind 40, each
// collation attribute as decimal text under kind 42 + attribute. The I/O encoding
// is never stored.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/text/I_Localizable.h"
#include "engine/interfaces/I_Schema.h"

namespace qmx
{

class I_PropertyContainer;
class I_SchemaStorable;

// Schema kind of a collation attribute: 0..7 give 42..49, anything else kSysItem_None.
SysItemKind get_SysItemKind(UColAttribute attribute);
// The inverse: 42..49 give 0..7, anything else -1.
UColAttribute get_ColAttribute(SysItemKind kind);

// Whether a dump writes the object's collation attribute: one that differs from the
// parent's, and, for an object with a locale of its own, one that differs from
// that locale's default: a load builds such an object's collator from its locale,
// not from the parent's collator, so an attribute set equal to the parent's
// would load as the locale's default.
bool IsDumpedCollationAttribute(const I_Localizable& object, UColAttribute attribute);
// Whether any of the eight is.
bool HasDumpedCollationAttributes(const I_Localizable& object);

// Reference counting, QueryInterface and get_NeedSwap are left to the class that
// mixes this in.
class Localizable_Imp : public I_Localizable
{
public:
    // A root makes the default locale and its collator; any other object starts
    // without settings and gets them from the parent it is given. A leaf keeps no
    // list of children.
    Localizable_Imp(bool root, bool leaf);
    Localizable_Imp(const Localizable_Imp&) = delete;
    Localizable_Imp& operator=(const Localizable_Imp&) = delete;
    // Leaves the parent, turns each child into a root (default locale, no
    // converters; its own children follow it), then deletes its own instances.
    ~Localizable_Imp() override;

    smart_ptr<I_Localizable> get_Parent() const override;
    // Leaves the old parent. With a parent: registers with it and copies its
    // settings (all of them when `reset`, else those not owned). Without one: becomes
    // a root. The new settings are handed down to the children that borrow them.
    // Never throws.
    void put_Parent(smart_ptr<I_Localizable> parent, bool reset) override;

    // The current locale's name; "" while the object has no locale.
    const char* get_LocaleName() const override;
    // A non-empty name makes a locale (and its collator) of its own; an empty or
    // null one takes the parent's, or the default locale on a root. Unless the
    // object's database is reading its schema: OnSetLocaleName, the new pair handed
    // down, the name stored. Failures after the change are swallowed.
    void put_LocaleName(const char* name) override;
    void put_LocaleName(const String& name) override;

    // -1 without a collator or when the collator refuses.
    UColAttributeValue get_CollationAttribute(UColAttribute attribute) const override;
    // Sets the attribute on a collator of this object's own (made from the current
    // locale when the collator was borrowed). -1 on an object with its own locale
    // takes the parent's value (ICU's default on a root) and does nothing more.
    // Unless the database is reading its schema: OnSetStrength, hand-down, value
    // stored. Throws qmx::xInternalError (ERR_INTERNAL_INVALID_PARAMETER) for an
    // attribute outside 0..7 or a value the collator refuses, and ERR_INTERNAL_ERROR
    // on an object that has no locale yet, before any change.
    void put_CollationAttribute(UColAttribute attribute, UColAttributeValue value) override;

    // The encoding name of the converter, or "UTF-16" without one.
    String get_IOEncoding() const override;
    // A name becomes this object's own setting: "UTF-16"/"UTF16" (any case) means no
    // converter, any other name a converter of that name. A null or empty name drops
    // an own setting (leaving no converter) and changes nothing on a borrowed one.
    // Handed down unless the database is reading its schema.
    void put_IOEncoding(const char* encoding) override;
    void put_IOEncoding(const String& encoding) override;

    String get_StorageEncoding() const override;
    // Null, empty and an unknown name mean no converter; "UTF-16"/"UTF16" (any case)
    // no converter, or "UTF-16BE" when get_NeedSwap. The setting changes when the
    // converter would change (another converter type or encoding, or a converter
    // appearing or going); a converter equal to the current one is discarded and
    // the setting stays as it was. Otherwise the setting becomes this object's own,
    // also when it is UTF-16 (no converter), and OnSetStorageEncoding runs on a
    // change; the new converter is handed down for a static object or one whose
    // database is not reading its schema, and otherwise only to the children that
    // borrowed the converter this object lets go.
    void put_StorageEncoding(const char* encoding) override;
    void put_StorageEncoding(const String& encoding) override;

    bool get_HasOwnSettings() const override;
    bool get_HasOwnLocale() const override { return mOwnLocale; }
    bool get_HasOwnCollationAttributes() const override;
    // True on an object without a parent; else whether the parent's value differs.
    bool get_HasOwnCollationAttribute(UColAttribute attribute) const override;
    bool get_HasOwnStorageConverter() const override { return mOwnStorageConverter; }
    bool get_HasOwnIOConverter() const override { return mOwnIOConverter; }

    I_Locale* get_Locale() const override { return mLocale; }
    I_Collator* get_Collator() const override { return mCollator; }
    I_Converter* get_StorageConverter() const override { return mStorageConverter; }
    I_Converter* get_IOConverter() const override { return mIOConverter; }

    // Through `converter`, else this object's I/O converter, else the system
    // localizable's. A zero follows the text when it leaves room; the result points
    // past the text written, or past the whole capacity when the conversion fails.
    // Throws qmx::xInternalError (ERR_INTERNAL_ERROR) when no converter is found.
    UChar* ConvertToUnicode(const char* text, int32_t length, UChar* destination, int32_t capacity,
                            I_Converter* converter) override;
    char* ConvertFromUnicode(const UChar* text, int32_t length, char* destination, int32_t capacity,
                             I_Converter* converter) override;

    // Nothing on a leaf.
    void AddLocalizable(I_Localizable* child) override;
    void RemoveLocalizable(I_Localizable* child) override;

protected:
    // Run when the object's locale (or, from a parent, its locale and collator),
    // collation or storage converter was replaced; the string fields rebuild their
    // value conversion and index.
    virtual void OnSetLocaleName() {}
    virtual void OnSetStrength() {}
    virtual void OnSetStorageEncoding() {}

    // The default locale and its collator of its own, no converters.
    void InitRoot();
    // No settings at all; the parent stays.
    void InitAllToZero();
    // Takes the parent's settings: all of them when `all` (no own settings remain),
    // else those this object does not own (OnSetStorageEncoding when the storage
    // converter is taken). Children that borrow follow.
    void CopyParentSettings(bool all);
    // Every child leaves the object and becomes a root with settings of its own. An
    // owner whose children call back into it while they settle (a database whose
    // tables' string fields ask for it) runs this before its derived parts go.
    void DetachChildren();
    // With `destroy`: deletes the own instances and clears them (children that
    // borrowed them are left without).
    void DestroyObjects(bool destroy);
    // A cloned field for a result table: registers with the source's parent, borrows
    // from it what the source borrows, and holds copies of what the source owns (same
    // locale, collation attributes and encodings), so that the clone outlives the
    // source, its parent and the database in any order.
    void InitCloned(const Localizable_Imp& source);

    // Read and write the settings through the object's schema; nothing for an object
    // that is not a schema object or has no schema. Reading: kind 39 (absent: none),
    // kind 40 when present or on a root (empty: "UTF-16"), kinds 42..49 when present;
    // false when the object's locale, collator and encodings are the ones it had (no
    // setting read, none given up), so that what was made with them still holds.
    // Writing: 39 with own locale, 40 with own storage setting, 42..49 with own collator.
    bool ReadProperties();
    void WriteProperties();
    // A "LocaleName" property of the creation properties sets the locale.
    void ProcessProperties(const smart_ptr<const I_PropertyContainer>& properties);

    // put_IOEncoding without the name look-up: `converter` becomes the object's own
    // I/O converter. Null means none, an own setting (UTF-16) when `own`, else no
    // setting of its own.
    void AdoptIOConverter(I_Converter* converter, bool own);

    // New objects through the factories of libzbase, owned by the caller.
    static I_Locale* MakeLocale(const char* name);
    static I_Locale* MakeDefaultLocale();
    static I_Collator* MakeCollator(const I_Locale* locale);
    // Null when the factory cannot make a working converter of that name.
    static I_Converter* MakeConverter(const char* name);

private:
    enum EConverterSlot
    {
        kSlot_Storage,
        kSlot_IO
    };

    // Own instances that the object has let go but not yet deleted.
    struct Released
    {
        I_Locale* locale = nullptr;
        I_Collator* collator = nullptr;
        I_Converter* storage = nullptr;
        I_Converter* io = nullptr;
    };

    I_Converter*& ConverterIn(EConverterSlot slot) { return slot == kSlot_Storage ? mStorageConverter : mIOConverter; }
    bool& OwnFlagOf(EConverterSlot slot) { return slot == kSlot_Storage ? mOwnStorageConverter : mOwnIOConverter; }

    // Clears every own instance (pointer and flag) and hands them over to the caller.
    Released ReleaseOwnObjects();
    // Re-points the descendants that still borrow a released instance to this
    // object's current one, then deletes the released instances.
    void DeleteReleased(const Released& released);
    // The current settings to every child that does not own them.
    void HandDownAll();

    // Children take (locale, collator) unless they own their locale; with `all` each
    // takes what differs, otherwise only what equals `gone...` (a released instance).
    void Propagate_LocaleCollator_ToChilds(I_Locale* locale, I_Collator* collator, const I_Locale* goneLocale,
                                           const I_Collator* goneCollator, bool all);
    void Propagate_LocaleCollator(I_Locale* locale, I_Collator* collator, const I_Locale* goneLocale,
                                  const I_Collator* goneCollator, bool all);
    void Propagate_Converter_ToChilds(EConverterSlot slot, I_Converter* converter, const I_Converter* gone, bool all);
    void Propagate_Converter(EConverterSlot slot, I_Converter* converter, const I_Converter* gone, bool all);

    // This object as a schema object, or null; no reference is taken.
    I_SchemaStorable* AsSchemaStorable() const;
    // True for a schema object whose database is reading its schema.
    bool IsDbOpening() const;
    // The converter of 8-bit text for ConvertToUnicode / ConvertFromUnicode.
    I_Converter* ChooseIOConverter(I_Converter* given) const;

    I_Localizable* mParent = nullptr;
    smart_ptr<ArrayOfPtrs<I_Localizable*>> mChildren;
    I_Locale* mLocale = nullptr;
    I_Collator* mCollator = nullptr;
    I_Converter* mStorageConverter = nullptr;
    I_Converter* mIOConverter = nullptr;
    bool mOwnLocale = false;
    bool mOwnCollator = false;
    bool mOwnStorageConverter = false;
    bool mOwnIOConverter = false;
};

} // namespace qmx
