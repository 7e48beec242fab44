#pragma once
// The "http://a.b." prefix of this machine's own network, which marks a URL as local network.
// Taken from the interfaces the machine already has, never from a name lookup, so start-up
// never waits on the network.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace ravelo {

using Ipv4Address = std::array<std::uint8_t, 4>;

// "http://a.b." of the first address that is not a loopback one (127.x.x.x); "" when none is.
std::string IntranetPrefixFrom(std::span<const Ipv4Address> addresses);

// The same for the IPv4 addresses of this machine's interfaces, in the order the system lists
// them; "" when they cannot be read.
std::string MachineIntranetPrefix();

} // namespace ravelo
