// Entry point of the widget tests: the program's own application object (offscreen, set by
// CTest) around GoogleTest, so events reach the widgets through the same error net as in the
// program.
#include "foundation/gui/VmApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    VmApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
