#include "import/osis_to_gbf.h"

#include <gtest/gtest.h>

TEST(OsisToGbf, Placeholder) {}
