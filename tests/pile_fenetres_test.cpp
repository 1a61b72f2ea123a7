// The popup stack's checks, built with assertions on whatever the build type.
#include <gtest/gtest.h>

#include "toolkit/ecran/fenetres.h"

namespace {

TEST(PileFenetresDeathTest, ClosingAnotherThanTheInnermostPopupIsCaught) {
    reinitialise_console();
    oublie_fenetres();
    ouvre_fenetre(20, 11, 60, 24, noir);
    ouvre_fenetre(52, 13, 78, 23, noir);
    EXPECT_DEATH(ferme_fenetre(20, 11, 60, 24, noir), "not the innermost popup");
    ferme_fenetre(52, 13, 78, 23, noir);
    ferme_fenetre(20, 11, 60, 24, noir);
    EXPECT_DEATH(ferme_fenetre(20, 11, 60, 24, noir), "without an open popup");
}

}  // namespace
