// The canonical identity of every book of every list: its OSIS id (`1Sam`,
// `Sir`, `Rev`, ...) and its usual English names, with lookups both ways.
// Editions that name or order their books differently meet here.
#pragma once

#include <cstdint>

#include "scripture/translation.h"

namespace lectoran {

// One canonical book. Identities are compared by address: each exists once.
struct BookIdentity {
    const char* osis;      // the OSIS id, also its abbreviation: "1Sam", "Ps"
    const char* names[4];  // usual English names, the first the main one; rest null
};

// The most identities there are.
inline constexpr int max_identities = 128;

// The number of identity `id` in the catalogue, from 0 below
// max_identities; -1 when `id` is null or no identity.
int identity_number(const BookIdentity* id);

// The identity numbered `n` in the catalogue; null when none is.
const BookIdentity* identity_of_number(int n);

// A sum of the catalogue's OSIS ids in order: numbers kept in a file are
// those of the catalogue that has this sum.
uint64_t identity_catalogue();

// The identity of book `book` of `t`'s list; null outside 1..count.
const BookIdentity* book_identity(Translation t, int book);

// The position in `t`'s list of the book whose identity is `id`; 0 when the
// list has no such book or `id` is null.
int book_with_identity(Translation t, const BookIdentity* id);

// The identity whose OSIS id or one of whose usual English names is `name`,
// ignoring ASCII case and blanks ("Psalms", "ps", "1 Samuel", "Song of
// Solomon", "Ecclesiasticus"); null when none is.
const BookIdentity* identity_named(const char* name);

// The identity whose OSIS id is exactly `osis` (case included); null when none is.
const BookIdentity* identity_of_osis(const char* osis);

// book_with_identity(t, identity_named(name)): the book of `t`'s list that
// `name` names as an English name or OSIS id; 0 when none.
int book_named(Translation t, const char* name);

}  // namespace lectoran
