// Canonical book identities: every book of every list has one, the books that
// editions name differently meet, and usual names find them.
#include "scripture/book_identity.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace lectoran {
namespace {

// Checks the links between a position in an edition's book list, the identity that editions share,
// and the names people type. book_identity leads from position to identity and book_with_identity
// back again, while identity_named and book_named start from text. Identities are compared by
// address, so the same book in two editions has to yield the very same object. Positions count
// from 1; 0 means no such book, and a null pointer means no identity.
constexpr Translation all_translations[] = {Translation::Web, Translation::Kjv, Translation::Drv,
                                            Translation::Lat};

// Finds a list name by exact, case-sensitive comparison and returns 0 when it is absent. Tests use
// it to avoid writing out positions that depend on the order of a list.
int position_of(Translation t, const char* name) {
    const BookList& list = profile_of(t).books;
    for (int p = 1; p <= list.count; ++p)
        if (std::string(list.names[p]) == name) return p;
    return 0;
}

TEST(BookIdentity, EveryBookOfEveryListHasItsOwnIdentity) {
    for (Translation t : all_translations) {
        const BookList& list = profile_of(t).books;
        // Started afresh for each edition, because an identity may recur in another list but not
        // within one.
        std::set<const BookIdentity*> seen;
        for (int p = 1; p <= list.count; ++p) {
            const BookIdentity* id = book_identity(t, p);
            // Stops the test on null, since the checks after it read id->osis.
            ASSERT_NE(id, nullptr) << profile_of(t).command_word << " " << list.names[p];
            EXPECT_TRUE(seen.insert(id).second) << "two books are " << id->osis;
            EXPECT_EQ(book_with_identity(t, id), p) << id->osis;
        }
        // The positions just outside the list, 0 and count + 1, give null and not a neighbouring
        // book.
        EXPECT_EQ(book_identity(t, 0), nullptr);
        EXPECT_EQ(book_identity(t, list.count + 1), nullptr);
    }
}

// Similar names can mean different books: "1kings" in Drv is 1Sam, while "1Kings" in Lat is 1Kgs,
// the book Drv calls "3kings". Identity therefore depends on the edition as well as the name.
TEST(BookIdentity, BooksNamedDifferentlyMeet) {
    struct Case {
        Translation t;
        const char* name;
        const char* osis;
    } cases[] = {
        {Translation::Drv, "1kings", "1Sam"},        {Translation::Drv, "3kings", "1Kgs"},
        {Translation::Drv, "1esdras", "Ezra"},       {Translation::Drv, "2esdras", "Neh"},
        {Translation::Drv, "1para", "1Chr"},         {Translation::Drv, "ecclcus", "Sir"},
        {Translation::Drv, "ecclstes", "Eccl"},      {Translation::Drv, "apoca", "Rev"},
        {Translation::Drv, "psalms", "Ps"},          {Translation::Drv, "canticle", "Song"},
        {Translation::Drv, "osee", "Hos"},           {Translation::Drv, "mat", "Matt"},
        {Translation::Lat, "PsalmsG", "Ps"},         {Translation::Lat, "PsalmsH", "PsHeb"},
        {Translation::Lat, "Psalm151", "AddPs"},     {Translation::Lat, "3Esdras", "1Esd"},
        {Translation::Lat, "4Esdras", "2Esd"},       {Translation::Lat, "Laodicians", "EpLao"},
        {Translation::Lat, "Ecclesiasticus", "Sir"}, {Translation::Lat, "1Samuel", "1Sam"},
        {Translation::Lat, "1Kings", "1Kgs"},        {Translation::Web, "Psalm", "Ps"},
        {Translation::Web, "Song of Songs", "Song"}, {Translation::Web, "Revelation", "Rev"},
        {Translation::Kjv, "Malachi", "Mal"},        {Translation::Kjv, "Matthew", "Matt"},
    };
    for (const Case& c : cases) {
        // A name missing from the list gives 0, which has no identity, so it is caught here before
        // the lookup.
        int p = position_of(c.t, c.name);
        ASSERT_NE(p, 0) << c.name;
        const BookIdentity* id = book_identity(c.t, p);
        ASSERT_NE(id, nullptr) << c.name;
        EXPECT_STREQ(id->osis, c.osis) << c.name;
    }
}

TEST(BookIdentity, KingJamesApocryphaInListOrder) {
    const char* expected[] = {"Tob", "Jdt", "AddEsth", "Wis",   "Sir",  "Bar",   "EpJer", "PrAzar",
                              "Sus", "Bel", "1Macc",   "2Macc", "1Esd", "PrMan", "2Esd"};
    // The fifteen books fill positions 40 to 54: i = 0 is Tob at 40 and i = 14 is 2Esd at 54.
    for (int i = 0; i < 15; ++i) {
        const BookIdentity* id = book_identity(Translation::Kjv, 40 + i);
        ASSERT_NE(id, nullptr);
        EXPECT_STREQ(id->osis, expected[i]) << "position " << 40 + i;
    }
    // The neighbours on both sides, 39 and 55, show that the run neither starts late nor spills
    // over into Matthew.
    EXPECT_STREQ(book_identity(Translation::Kjv, 39)->osis, "Mal");
    EXPECT_STREQ(book_identity(Translation::Kjv, 55)->osis, "Matt");
    EXPECT_STREQ(book_identity(Translation::Kjv, 81)->osis, "Rev");
}

TEST(BookIdentity, TheSameBookAcrossEditions) {
    // Sirach: Kjv 44, Drv ecclcus, Lat Ecclesiasticus, none in the Web list.
    const BookIdentity* sir = book_identity(Translation::Kjv, 44);
    EXPECT_EQ(book_with_identity(Translation::Drv, sir), position_of(Translation::Drv, "ecclcus"));
    EXPECT_EQ(book_with_identity(Translation::Lat, sir),
              position_of(Translation::Lat, "Ecclesiasticus"));
    EXPECT_EQ(book_with_identity(Translation::Web, sir), 0);
    // The psalms of the Web list are the Gallican psalter of the Latin one.
    const BookIdentity* ps = book_identity(Translation::Web, 19);
    EXPECT_EQ(book_with_identity(Translation::Lat, ps), position_of(Translation::Lat, "PsalmsG"));
    EXPECT_EQ(book_with_identity(Translation::Drv, ps), position_of(Translation::Drv, "psalms"));
    // A null identity is accepted and matches no book, so the result of a failed name lookup can
    // be passed on as it is.
    EXPECT_EQ(book_with_identity(Translation::Web, nullptr), 0);
}

// Case and spaces do not matter, so "PS", "1 Samuel" and "songofsongs" are all found, but the
// whole name has to match: "Psal" is too short and "Genesiss" too long. Without an edition,
// "1kings" means 1Kgs, unlike the Drv list name.
TEST(BookIdentity, UsualNamesAndAbbreviations) {
    struct Case {
        const char* name;
        const char* osis;  // null: names no book
    } cases[] = {
        {"Psalms", "Ps"},
        {"psalm", "Ps"},
        {"PS", "Ps"},
        {"Revelation", "Rev"},
        {"rev", "Rev"},
        {"Apocalypse", "Rev"},
        {"Matthew", "Matt"},
        {"matt", "Matt"},
        {"Sirach", "Sir"},
        {"Ecclesiasticus", "Sir"},
        {"ECCLESIASTES", "Eccl"},
        {"1 Samuel", "1Sam"},
        {"1samuel", "1Sam"},
        {"1Sam", "1Sam"},
        {"Song of Solomon", "Song"},
        {"songofsongs", "Song"},
        {"Prayer of Azariah", "PrAzar"},
        {"EpJer", "EpJer"},
        {"Letter of Jeremiah", "EpJer"},
        {"3 Esdras", "1Esd"},
        {"Laodiceans", "EpLao"},
        {"Psalm 151", "AddPs"},
        {"John", "John"},
        {"1John", "1John"},
        {"Jude", "Jude"},
        {"", nullptr},
        {"Psal", nullptr},
        {"Genesiss", nullptr},
        {"1kings", "1Kgs"},
        {"  ", nullptr},
    };
    for (const Case& c : cases) {
        const BookIdentity* id = identity_named(c.name);
        if (c.osis == nullptr) {
            // The quotes make the empty and the blank name visible in a failure message.
            EXPECT_EQ(id, nullptr) << '"' << c.name << '"';
        } else {
            ASSERT_NE(id, nullptr) << c.name;
            EXPECT_STREQ(id->osis, c.osis) << c.name;
        }
    }
    EXPECT_EQ(identity_named(nullptr), nullptr);
    // Word order counts: the number has to come first.
    EXPECT_EQ(book_named(Translation::Drv, "Samuel 1"), 0);
    // The usual name goes through the identity 1Sam to the book that Drv lists as "1kings".
    EXPECT_EQ(book_named(Translation::Drv, "1 Samuel"), position_of(Translation::Drv, "1kings"));
    // Lat has two psalters; the plain name leads to PsalmsG, because PsalmsH has the separate
    // identity PsHeb.
    EXPECT_EQ(book_named(Translation::Lat, "Psalms"), position_of(Translation::Lat, "PsalmsG"));
    EXPECT_EQ(book_named(Translation::Web, "Sirach"), 0);
}

TEST(BookIdentity, NoNameNamesTwoBooks) {
    // Every OSIS id and usual name leads back to its own identity.
    for (Translation t : all_translations) {
        const BookList& list = profile_of(t).books;
        for (int p = 1; p <= list.count; ++p) {
            const BookIdentity* id = book_identity(t, p);
            // If two identities shared a name, the lookup could return only one of them, and this
            // check would fail for the other.
            EXPECT_EQ(identity_named(id->osis), id) << id->osis;
            // Unused places in the names array are null and are skipped.
            for (const char* name : id->names)
                if (name != nullptr) {
                    EXPECT_EQ(identity_named(name), id) << name;
                }
        }
    }
}

}  // namespace
}  // namespace lectoran
