// The importer's sources and the catalogue's identities agree: each book is
// read from the OSIS book its identity names (the Hebrew psalter, a reading
// of the psalms, aside).
#include <gtest/gtest.h>

#include <string>

#include "import/book_sources.h"
#include "scripture/book_identity.h"

namespace lectoran::import {
namespace {

TEST(BookIdentitySources, EachBookIsReadFromItsIdentity) {
    for (Translation t : {Translation::Web, Translation::Kjv, Translation::Drv, Translation::Lat}) {
        int count = 0;
        const BookSource* sources = book_sources(t, count);
        ASSERT_EQ(count, profile_of(t).books.count);
        for (int p = 1; p <= count; ++p) {
            const BookIdentity* id = book_identity(t, p);
            ASSERT_NE(id, nullptr);
            if (std::string(id->osis) == "PsHeb") {
                EXPECT_STREQ(sources[p].primary.osis, "Ps");
                EXPECT_EQ(sources[p].variant, 2);
                continue;
            }
            EXPECT_STREQ(sources[p].primary.osis, id->osis) << profile_of(t).books.names[p];
        }
    }
}

}  // namespace
}  // namespace lectoran::import
