#pragma once
// Whether the machine looks connected: some interface other than loopback is up and has an
// IPv4 address or a routable IPv6 address (IPv6 link-local addresses alone don't count).
// Cheap enough to ask once per decision; it says nothing about whether a server answers.
struct ifaddrs;

namespace engine {

bool isNetworkReachable();
// The same test over a given interface list (getifaddrs format), for tests.
bool hasUsableInterface(const ifaddrs* list);

}  // namespace engine
