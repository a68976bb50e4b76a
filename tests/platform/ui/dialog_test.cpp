#include "ui_fixture.h"
TEST(Placeholder, Nothing) {}
