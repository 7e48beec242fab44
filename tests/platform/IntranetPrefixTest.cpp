#include "platform/IntranetPrefix.h"

#include <gtest/gtest.h>

#include <vector>

namespace ravelo {
namespace {

TEST(IntranetPrefixTest, FirstAddressThatIsNotLoopback) {
    struct Row {
        std::vector<Ipv4Address> addresses;
        const char* prefix;
    };
    // Any address starting with 127 is skipped, and list order decides: the second row gives 10.2.
    // and not 192.168. With nothing left the prefix is empty.
    const Row rows[] = {
        {{{192, 168, 1, 20}}, "http://192.168."},
        {{{127, 0, 0, 1}, {10, 2, 3, 4}, {192, 168, 0, 1}}, "http://10.2."},
        {{{127, 0, 0, 1}, {127, 1, 2, 3}}, ""},
        {{{0, 0, 0, 0}}, "http://0.0."},
        {{{255, 255, 255, 255}}, "http://255.255."},
        {{}, ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(IntranetPrefixFrom(r.addresses), r.prefix) << r.prefix;
}

TEST(IntranetPrefixTest, MachinePrefixHasTheFormOrIsEmpty) {
    const std::string prefix = MachineIntranetPrefix();
    if (prefix.empty()) return; // a machine with only a loopback interface
    ASSERT_TRUE(prefix.starts_with("http://")) << prefix;
    EXPECT_TRUE(prefix.ends_with(".")) << prefix;
    EXPECT_FALSE(prefix.starts_with("http://127.")) << prefix;
    int dots = 0;
    for (char c : prefix.substr(7)) {
        if (c == '.')
            ++dots;
        else
            EXPECT_TRUE(c >= '0' && c <= '9') << prefix;
    }
    EXPECT_EQ(dots, 2) << prefix;
}

} // namespace
} // namespace ravelo
