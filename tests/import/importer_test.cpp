#include <gtest/gtest.h>

TEST(Importer, Placeholder) {}
