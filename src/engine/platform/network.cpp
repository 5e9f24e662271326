/*
 * Judges connectivity from the system's interface list: isNetworkReachable() fetches and frees the
 * list, while hasUsableInterface() only reads it and stops at the first address that counts. In
 * the browser navigator.onLine decides instead.
 */
#include "engine/platform/network.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/core/log.h"

namespace engine {

bool hasUsableInterface(const ifaddrs* list) {
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        // getifaddrs may give entries without an address, so this check must precede reading
        // sa_family.
        if (!i->ifa_addr) continue;
        if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        if (i->ifa_addr->sa_family == AF_INET) return true;
        if (i->ifa_addr->sa_family == AF_INET6) {
            const auto* a6 = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
            // An interface whose only address is in fe80::/10 doesn't count, since such addresses
            // work on the local link only.
            if (!IN6_IS_ADDR_LINKLOCAL(&a6->sin6_addr) && !IN6_IS_ADDR_LOOPBACK(&a6->sin6_addr)) return true;
        }
    }
    return false;
}

bool isNetworkReachable() {
#ifdef __EMSCRIPTEN__
    // The page has no interface list; the browser's own opinion is the nearest thing.
    return EM_ASM_INT({ return (typeof navigator === "undefined" || navigator.onLine !== false) ? 1 : 0; }) != 0;
#endif
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        logError(std::string("Could not list network interfaces: ") + std::strerror(errno));
        // A failed listing counts as unreachable.
        return false;
    }
    const bool ok = hasUsableInterface(list);
    freeifaddrs(list);
    return ok;
}

}  // namespace engine
