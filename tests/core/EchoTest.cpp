/*
 * Checks how echo replies are recognised and how pings end when sockets are refused or the address
 * is malformed. Hand-built packets go straight to isOurEchoReply, which needs no network. The
 * refusal test gives IcmpEcho a function that stands in for opening the socket and fails with
 * chosen errno values. The last two tests open real ICMP sockets on the loopback address and are
 * skipped where the process may not do so.
 */
#include "core/update/Echo.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <vector>

namespace velmira {
namespace {

using namespace std::chrono_literals;

// The two bytes differ, so an identifier read in the wrong byte order would not match.
constexpr std::uint16_t OurId = 0x1234;
constexpr std::uint16_t OurSequence = 7;

// Builds an 8-byte ICMP header followed by four bytes of payload. Identifier and sequence go in
// high byte first, so 0x1234 becomes 0x12, 0x34. The checksum stays zero, and the matching cases
// below are still expected to be accepted.
std::vector<std::uint8_t> icmp(std::uint8_t type, std::uint16_t id, std::uint16_t sequence)
{
    return {type,
            0,
            0,
            0,
            static_cast<std::uint8_t>(id >> 8),
            static_cast<std::uint8_t>(id & 0xFF),
            static_cast<std::uint8_t>(sequence >> 8),
            static_cast<std::uint8_t>(sequence & 0xFF),
            'd',
            'a',
            't',
            'a'};
}

// An IPv4 header (20 bytes) from `source` in front of the ICMP message.
std::vector<std::uint8_t> withIpHeader(const std::vector<std::uint8_t>& message, const char* source)
{
    std::vector<std::uint8_t> packet(20, 0);
    // Version 4 with a header length of five 32-bit words, which is the 20 bytes allocated above.
    // A reader that takes the length from this byte finds the ICMP message right behind the
    // header.
    packet[0] = 0x45;
    packet[9] = 1;
    in_addr address{};
    ::inet_pton(AF_INET, source, &address);
    // inet_pton leaves the address in network byte order, so its bytes can be copied as they lie
    // in memory to offset 12, the source field.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&address.s_addr);
    std::copy(bytes, bytes + 4, packet.begin() + 12);
    packet.insert(packet.end(), message.begin(), message.end());
    return packet;
}

// The result is in network byte order, the same form as the source bytes in a packet, so no
// conversion is needed for comparing the two.
std::uint32_t addressOf(const char* text)
{
    in_addr address{};
    ::inet_pton(AF_INET, text, &address);
    return address.s_addr;
}

TEST(Echo, OnlyTheReplyToOurRequestCounts)
{
    // A destination-unreachable report quotes our own request inside it.
    std::vector<std::uint8_t> unreachable = icmp(3, 0, 0);
    // The quoted request carries our identifier and sequence, so a check that searched the packet
    // for them instead of reading the outer type would wrongly accept the report.
    const auto quoted = withIpHeader(icmp(8, OurId, OurSequence), "127.0.0.1");
    unreachable.insert(unreachable.end(), quoted.begin(), quoted.end());

    struct PacketCase
    {
        const char* name;
        std::vector<std::uint8_t> packet;
        // True when the packet starts with an IP header, as raw sockets deliver it. Without that
        // header the packet holds no source address, so the reply from another host is tried in
        // raw form.
        bool raw;
        bool ours;
    };
    const PacketCase cases[] = {
        {"reply, datagram socket", icmp(0, OurId, OurSequence), false, true},
        {"reply, raw socket", withIpHeader(icmp(0, OurId, OurSequence), "127.0.0.1"), true, true},
        {"our own request seen on a raw socket", withIpHeader(icmp(8, OurId, OurSequence), "127.0.0.1"), true, false},
        {"reply to another program", withIpHeader(icmp(0, OurId + 1, OurSequence), "127.0.0.1"), true, false},
        {"reply to an earlier request", icmp(0, OurId, OurSequence - 1), false, false},
        {"unreachable report", withIpHeader(unreachable, "127.0.0.1"), true, false},
        {"unreachable report, datagram socket", unreachable, false, false},
        {"reply from another host", withIpHeader(icmp(0, OurId, OurSequence), "127.0.0.2"), true, false},
        {"truncated reply", {0, 0, 0, 0, 0x12}, false, false},
        {"truncated IP header", {0x45, 0, 0, 0}, true, false},
        {"empty", {}, false, false},
    };
    for (const PacketCase& c : cases)
        EXPECT_EQ(isOurEchoReply(c.packet, c.raw, OurId, OurSequence, addressOf("127.0.0.1")), c.ours) << c.name;
}

// A system that refuses every ICMP socket for want of permission is told
// apart from one that fails otherwise; nothing is sent either way.
TEST(Echo, RefusedSocketIsNotPermittedNotAnError)
{
    struct RefusalCase
    {
        const char* name;
        int datagramError;
        int rawError;
        bool notPermitted;
        std::string message; // of the error otherwise
    };
    // The outcome is NotPermitted when both attempts fail with EACCES or EPERM. One different
    // errno on either side turns it into an error that names both reasons, as with EMFILE on the
    // raw socket.
    const RefusalCase cases[] = {
        {"group outside the ping range, no capability", EACCES, EPERM, true, ""},
        {"both refused", EPERM, EPERM, true, ""},
        {"access refused both ways", EACCES, EACCES, true, ""},
        {"out of descriptors", EACCES, EMFILE, false,
         "Cannot open an ICMP socket: Permission denied (datagram), Too many open files (raw)"},
        {"no ICMP at all", EPROTONOSUPPORT, EPERM, false,
         "Cannot open an ICMP socket: Protocol not supported (datagram), Operation not permitted (raw)"},
    };
    for (const RefusalCase& c : cases) {
        std::vector<int> asked;
        // Takes the place of opening a socket: it records the type asked for, sets errno and
        // returns -1. The captured list and case outlive echo, which is rebuilt for each case.
        IcmpEcho echo(2000ms, IcmpEcho::DefaultPacketSize, [&](int type) {
            asked.push_back(type);
            errno = type == SOCK_DGRAM ? c.datagramError : c.rawError;
            return -1;
        });
        const auto outcome = echo.ping("127.0.0.1", "127.0.0.1");
        // The datagram socket is tried first and the raw one after it, even when the first failure
        // was not about permission.
        EXPECT_EQ(asked, (std::vector<int>{SOCK_DGRAM, SOCK_RAW})) << c.name;
        if (c.notPermitted) {
            ASSERT_TRUE(outcome.has_value()) << c.name << ": " << outcome.error().message();
            EXPECT_EQ(*outcome, EchoOutcome::NotPermitted) << c.name;
        } else {
            ASSERT_FALSE(outcome.has_value()) << c.name;
            EXPECT_EQ(outcome.error().message(), c.message) << c.name;
        }
    }
}

TEST(Echo, NotPermittedSaysHowToAllowPings)
{
    const std::string message = echoNotPermittedMessage("/usr/bin/velmira");
    EXPECT_TRUE(message.starts_with("This user may not send pings")) << message;
    EXPECT_NE(message.find("net.ipv4.ping_group_range"), std::string::npos) << message;
    EXPECT_TRUE(message.ends_with("setcap cap_net_raw+ep /usr/bin/velmira")) << message;
}

// Loopback only: never hand a host name or another address to the real echo.
TEST(Echo, LoopbackAnswers)
{
    if (!icmpSocketAvailable())
        GTEST_SKIP() << "this process may open neither a datagram nor a raw ICMP socket";
    IcmpEcho echo(2000ms);
    // The same object pings twice, so a reply to the first request or leftover state must not
    // spoil the second.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto outcome = echo.ping("127.0.0.1", "127.0.0.1");
        ASSERT_TRUE(outcome.has_value()) << outcome.error().message();
        EXPECT_EQ(*outcome, EchoOutcome::Reply) << "attempt " << attempt + 1;
    }
}

// Only the address splitAddress reads is pinged: decimal parts whatever their leading zeros, no name lookup.
TEST(Echo, PingsTheAddressValidIpReads)
{
    if (!icmpSocketAvailable())
        GTEST_SKIP() << "this process may open neither a datagram nor a raw ICMP socket";
    IcmpEcho echo(2000ms);
    // The parts are read as decimal, so "001" is 1. The classic C address parsers take a leading
    // zero as octal.
    const auto padded = echo.ping("127.000.000.001", "x");
    ASSERT_TRUE(padded.has_value()) << padded.error().message();
    EXPECT_EQ(*padded, EchoOutcome::Reply);

    // Each is refused before anything is sent.
    for (const char* refused : {"0x7f.0.0.1", "localhost", "127.1"}) {
        const auto outcome = echo.ping(refused, "x");
        ASSERT_FALSE(outcome.has_value()) << refused;
        EXPECT_EQ(outcome.error().message(),
                  "\"" + std::string(refused) + "\" is not an address of four numbers from 0 to 255");
    }
}

} // namespace
} // namespace velmira
