/*
 * Runs FileDialogFilter over a table of "|"-separated label and pattern pairs and compares each
 * result with the ";;"-joined filter string expected for it.
 */
#include "urlbar/FileDialogFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ravelo {
namespace {

TEST(FileDialogFilterTest, PairsBecomeDialogFilters) {
    struct Case {
        std::string in, out;
    };
    // In "A|*.a||B|*.b" the empty label ends the list, so B is dropped; in "A| ; *.a ;;|B|" blank
    // patterns vanish, and B is left without one.
    const std::vector<Case> cases = {
        {"HTML Files|*.htm;*.html|Text Files|*.txt|GIF Files|*.gif|JPEG Files|*.jpg;*.jpeg|AU "
         "Files|*.au|AIFF Files|*.aif;*.aiff|XBM Files|*.xbm|All Files|*.*||",
         "HTML Files (*.htm *.html);;Text Files (*.txt);;GIF Files (*.gif);;JPEG Files (*.jpg "
         "*.jpeg);;AU Files (*.au);;AIFF Files (*.aif *.aiff);;XBM Files (*.xbm);;All Files (*.*)"},
        {"Icon Files (*.ico)|*.ico|All Files (*.*)|*.*||", "Icon Files (*.ico);;All Files (*.*)"},
        {"A|*.a||B|*.b", "A (*.a)"},
        {"A|*.a", "A (*.a)"},
        {"No patterns||", ""},
        {"A| ; *.a ;;|B|", "A (*.a)"},
        {"", ""},
        {"|||", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileDialogFilter(c.in), c.out) << c.in;
}

} // namespace
} // namespace ravelo
