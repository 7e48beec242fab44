/*
 * Builds a URL prefix from the first two bytes of an IPv4 address; one function picks the address,
 * the other gathers candidates from the interfaces.
 */
#include "platform/IntranetPrefix.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace ravelo {

std::string IntranetPrefixFrom(std::span<const Ipv4Address> addresses) {
    for (const Ipv4Address& a : addresses) {
        if (a[0] == 127) continue;
        // The longest result, with two three-digit numbers, has 15 characters and fits with its
        // terminator.
        char text[32];
        std::snprintf(text, sizeof text, "http://%u.%u.", static_cast<unsigned>(a[0]),
                      static_cast<unsigned>(a[1]));
        return text;
    }
    return {};
}

std::string MachineIntranetPrefix() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::vector<Ipv4Address> addresses;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        // An interface may have no address, so the pointer is tested before the family is read.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        if (i->ifa_flags & IFF_LOOPBACK) continue;
        sockaddr_in in{};
        std::memcpy(&in, i->ifa_addr, sizeof in);
        Ipv4Address a{};
        std::memcpy(a.data(), &in.sin_addr.s_addr, 4); // network order: first byte first
        addresses.push_back(a);
    }
    // The addresses were copied out above, so the list is no longer needed.
    freeifaddrs(list);
    return IntranetPrefixFrom(addresses);
}

} // namespace ravelo
