#include "import/book_sources.h"

namespace lectoran::import {
namespace {

constexpr BookSource book(const char* osis) {
    return BookSource{{osis, 1, 0, nullptr}, {}, 1, false};
}

// The protocanonical books in the order of the Web list and of Kjv 1-39, 55-81.
#define OLD_TESTAMENT                                                                              \
    book("Gen"), book("Exod"), book("Lev"), book("Num"), book("Deut"), book("Josh"), book("Judg"), \
        book("Ruth"), book("1Sam"), book("2Sam"), book("1Kgs"), book("2Kgs"), book("1Chr"),        \
        book("2Chr"), book("Ezra"), book("Neh"), book("Esth"), book("Job"), book("Ps"),            \
        book("Prov"), book("Eccl"), book("Song"), book("Isa"), book("Jer"), book("Lam"),           \
        book("Ezek"), book("Dan"), book("Hos"), book("Joel"), book("Amos"), book("Obad"),          \
        book("Jonah"), book("Mic"), book("Nah"), book("Hab"), book("Zeph"), book("Hag"),           \
        book("Zech"), book("Mal")
#define NEW_TESTAMENT                                                                            \
    book("Matt"), book("Mark"), book("Luke"), book("John"), book("Acts"), book("Rom"),           \
        book("1Cor"), book("2Cor"), book("Gal"), book("Eph"), book("Phil"), book("Col"),         \
        book("1Thess"), book("2Thess"), book("1Tim"), book("2Tim"), book("Titus"), book("Phlm"), \
        book("Heb"), book("Jas"), book("1Pet"), book("2Pet"), book("1John"), book("2John"),      \
        book("3John"), book("Jude"), book("Rev")

const BookSource web_sources[] = {
    {},
    OLD_TESTAMENT,
    NEW_TESTAMENT,
};

const BookSource kjv_sources[] = {
    {},
    OLD_TESTAMENT,
    book("Tob"),
    book("Jdt"),
    book("AddEsth"),  // GrkEs
    book("Wis"),
    book("Sir"),
    // Baruch 1-5; where the Letter of Jeremiah is no book of its own it is Baruch 6.
    {{"Bar", 1, 5, nullptr}, {}, 1, false},
    {{"EpJer", 1, 0, nullptr}, {"Bar", 6, 6, "The Epistle of Jeremy"}, 1, false},
    book("PrAzar"),
    book("Sus"),
    book("Bel"),
    book("1Macc"),
    book("2Macc"),
    book("1Esd"),
    book("PrMan"),
    book("2Esd"),
    NEW_TESTAMENT,
};

const BookSource drv_sources[] = {
    {},
    book("Ezra"),    // 1esdras
    book("1Sam"),    // 1kings
    book("1Macc"),   // 1machabe
    book("1Chr"),    // 1para
    book("Neh"),     // 2esdras
    book("2Sam"),    // 2kings
    book("2Macc"),   // 2machabe
    book("2Chr"),    // 2para
    book("1Kgs"),    // 3kings
    book("2Kgs"),    // 4kings
    book("Obad"),    // abdias
    book("Hag"),     // agg
    book("Amos"),    // amos
    book("Bar"),     // baruch
    book("Song"),    // canticle
    book("Dan"),     // daniel
    book("Deut"),    // deut
    book("Sir"),     // ecclcus
    book("Eccl"),    // ecclstes
    book("Esth"),    // esther
    book("Exod"),    // exodus
    book("Ezek"),    // ezech
    book("Gen"),     // genesis
    book("Hab"),     // habacuc
    book("Isa"),     // isaias
    book("Jer"),     // jeremias
    book("Job"),     // job
    book("Joel"),    // joel
    book("Jonah"),   // jonas
    book("Josh"),    // josue
    book("Judg"),    // judges
    book("Jdt"),     // judith
    book("Lam"),     // lament
    book("Lev"),     // levit
    book("Mal"),     // malachias
    book("Mic"),     // micheas
    book("Nah"),     // nah
    book("Num"),     // numbers
    book("Hos"),     // osee
    book("Prov"),    // proverbs
    book("Ps"),      // psalms
    book("Ruth"),    // ruth
    book("Zeph"),    // soph
    book("Tob"),     // tobias
    book("Wis"),     // wisdom
    book("Zech"),    // zacharias
    book("1Cor"),    // 1corin
    book("1John"),   // 1john
    book("1Pet"),    // 1peter
    book("1Thess"),  // 1thes
    book("1Tim"),    // 1timothy
    book("2Cor"),    // 2corin
    book("2John"),   // 2john
    book("2Pet"),    // 2peter
    book("2Thess"),  // 2thes
    book("2Tim"),    // 2timothy
    book("3John"),   // 3john
    book("Acts"),    // acts
    book("Rev"),     // apoca
    book("Col"),     // coloss
    book("Eph"),     // ephesian
    book("Gal"),     // galat
    book("Heb"),     // hebrews
    book("Jas"),     // james
    book("John"),    // john
    book("Jude"),    // jude
    book("Luke"),    // luke
    book("Mark"),    // mark
    book("Matt"),    // mat
    book("Phlm"),    // philemon
    book("Phil"),    // philip
    book("Rom"),     // romans
    book("Titus"),   // titus
};

const BookSource lat_sources[] = {
    {},
    book("1Cor"),    // 1Corinthians
    book("Ezra"),    // Ezra
    book("1John"),   // 1John
    book("1Sam"),    // 1Samuel
    book("1Macc"),   // 1Macabees
    book("1Chr"),    // 1Chronicles
    book("1Pet"),    // 1Peter
    book("1Thess"),  // 1Thessalonians
    book("1Tim"),    // 1Timothy
    book("2Cor"),    // 2Corinthians
    book("Neh"),     // Nehemiah
    book("2John"),   // 2John
    book("2Sam"),    // 2Samuel
    book("2Macc"),   // 2Macabees
    book("2Chr"),    // 2Chronicles
    book("2Pet"),    // 2Peter
    book("2Thess"),  // 2Thessalonians
    book("2Tim"),    // 2Timothy
    book("3John"),   // 3John
    book("1Kgs"),    // 1Kings
    book("2Kgs"),    // 2Kings
    book("Obad"),    // Obadiah
    book("Acts"),    // Acts
    book("Hag"),     // Haggai
    book("Amos"),    // Amos
    book("Rev"),     // Revelation
    book("Bar"),     // Baruch
    book("Song"),    // SongofSongs
    book("Col"),     // Colossians
    book("Dan"),     // Daniel
    book("Deut"),    // Deuteronomy
    book("Sir"),     // Ecclesiasticus
    book("Eccl"),    // Ecclesiastes
    book("Eph"),     // Ephesians
    book("Esth"),    // Esther
    book("Exod"),    // Exodus
    book("Ezek"),    // Ezekiel
    book("Gal"),     // Galatians
    book("Gen"),     // Genesis
    book("Hab"),     // Habakkuk
    book("Heb"),     // Hebrews
    book("Isa"),     // Isaiah
    book("Jas"),     // James
    book("Jer"),     // Jeremiah
    book("Job"),     // Job
    book("Joel"),    // Joel
    book("John"),    // John
    book("Jonah"),   // Jonah
    book("Josh"),    // Joshua
    book("Jude"),    // Jude
    book("Judg"),    // Judges
    book("Jdt"),     // Judith
    book("Lam"),     // Lamentations
    book("Lev"),     // Leviticus
    book("Luke"),    // Luke
    book("Mal"),     // Malachi
    book("Mark"),    // Mark
    book("Matt"),    // Matthew
    book("Mic"),     // Micah
    book("Nah"),     // Nahum
    book("Num"),     // Numbers
    book("Hos"),     // Hosea
    book("Phlm"),    // Philemon
    book("Phil"),    // Philippians
    book("Prov"),    // Proverbs
    // The psalter iuxta Hebraeos is the second reading of a module with
    // variants, the Gallican psalter the first (or the only) one.
    {{"Ps", 1, 0, nullptr}, {}, 2, true},   // PsalmsH
    {{"Ps", 1, 0, nullptr}, {}, 1, false},  // PsalmsG
    book("AddPs"),                          // Psalm151
    book("Rom"),                            // Romans
    book("Ruth"),                           // Ruth
    book("Zeph"),                           // Zephaniah
    book("Titus"),                          // Titus
    book("Tob"),                            // Tobit
    book("Wis"),                            // Wisdom
    book("Zech"),                           // Zechariah
    book("1Esd"),                           // 3Esdras
    book("2Esd"),                           // 4Esdras
    book("EpLao"),                          // Laodicians
};

#undef OLD_TESTAMENT
#undef NEW_TESTAMENT

// One edition's sources: the book list's positions 1 to `count`.
struct SourceList {
    const BookSource* sources;
    int count;
};

template <int N>
constexpr SourceList list_of(const BookSource (&sources)[N]) {
    return SourceList{sources, N - 1};
}

// The sources of every edition, in the order of the edition table.
const SourceList lists[] = {list_of(web_sources), list_of(kjv_sources), list_of(drv_sources),
                            list_of(lat_sources)};
static_assert(sizeof lists / sizeof lists[0] == edition_count, "one source list per edition");

}  // namespace

const BookSource* book_sources(Translation t, int& count) {
    const SourceList& list = lists[static_cast<int>(t)];
    count = list.count;
    return list.sources;
}

}  // namespace lectoran::import
