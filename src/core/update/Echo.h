// The echo that checks whether a device answers at an address.
//
// Echo is the interface the update dialog receives, so tests can hand it a
// fake. IcmpEcho is the real one: it sends one ICMP echo request and waits a
// bounded time for the reply to that very request. It owns its socket only
// for the length of one call and may be called from a worker thread.
//
// Outcomes and errors: a request that gets no matching reply in time is
// EchoOutcome::NoReply; a system that refuses this user every ICMP socket
// (the ping group range leaves out the user's groups and the program lacks the
// raw-socket capability) is EchoOutcome::NotPermitted, and nothing is sent.
// ping() returns an Error when the address is not one splitAddress accepts or
// a socket fails otherwise.
#pragma once

#include "core/base/Error.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace velmira {

enum class EchoOutcome
{
    Reply,        // the device answered our request
    NoReply,      // nothing matching arrived before the time-out
    NotPermitted, // this user may not open an ICMP socket: nothing was sent
};

// What a user who may not send pings is told, with the two ways to allow it;
// `program` is the file that would get the raw-socket capability.
std::string echoNotPermittedMessage(const std::string& program);

class Echo
{
public:
    virtual ~Echo() = default;
    // Sends one echo request to `host`, a dotted address read as splitAddress reads
    // it (never looked up as a name), carrying `data`, and waits for the reply.
    virtual Result<EchoOutcome> ping(const std::string& host, const std::string& data) = 0;
};

class IcmpEcho final : public Echo
{
public:
    static constexpr std::chrono::milliseconds DefaultTimeout{5000};
    // Size of the whole ICMP message, header included; the data is padded with zeros.
    static constexpr std::size_t DefaultPacketSize = 1024;

    // Opens a socket as ::socket(AF_INET, type, IPPROTO_ICMP) does: a descriptor,
    // or -1 with errno set. Tests hand in one that refuses.
    using SocketOpener = std::function<int(int type)>;

    explicit IcmpEcho(std::chrono::milliseconds timeout = DefaultTimeout, std::size_t packetSize = DefaultPacketSize,
                      SocketOpener openSocket = {});

    Result<EchoOutcome> ping(const std::string& host, const std::string& data) override;

private:
    std::chrono::milliseconds m_timeout;
    std::size_t m_packetSize;
    std::atomic<std::uint16_t> m_sequence;
    SocketOpener m_openSocket;
};

// The echo the program uses when no other is given.
Echo& systemEcho();

// Whether this process may open an ICMP socket at all (datagram or raw).
bool icmpSocketAvailable();

// Whether a received packet is the echo reply to our request with this
// identifier and sequence number. `withIpHeader` is true for packets read from
// a raw socket, which start with the IPv4 header; `source` is then compared
// with the header's source address (network byte order).
bool isOurEchoReply(std::span<const std::uint8_t> packet, bool withIpHeader, std::uint16_t identifier,
                    std::uint16_t sequence, std::uint32_t source = 0);

} // namespace velmira
