// The echo that checks whether a device answers at an address.
//
// Echo is the interface the update dialog receives, so tests can hand it a
// fake. IcmpEcho is the real one: it sends one ICMP echo request and waits a
// bounded time for the reply to that very request. It owns its socket only
// for the length of one call and may be called from a worker thread.
//
// Errors: ping() returns an Error when the address is not one splitAddress accepts or no ICMP
// socket can be opened or used; a request that gets no matching reply in time
// is not an error but EchoOutcome::NoReply.
#pragma once

#include "core/base/Error.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace velmira {

enum class EchoOutcome
{
    Reply,   // the device answered our request
    NoReply, // nothing matching arrived before the time-out
};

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

    explicit IcmpEcho(std::chrono::milliseconds timeout = DefaultTimeout, std::size_t packetSize = DefaultPacketSize);

    Result<EchoOutcome> ping(const std::string& host, const std::string& data) override;

private:
    std::chrono::milliseconds m_timeout;
    std::size_t m_packetSize;
    std::atomic<std::uint16_t> m_sequence;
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
