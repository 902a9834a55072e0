/*
 * Sends one ICMP echo request to an IPv4 address and waits for its reply until a deadline.
 * IcmpEcho::ping checks the address, opens a socket of whichever kind the system permits, builds
 * and sends the request, and then passes arriving packets through isOurEchoReply. A missing
 * permission and a missing reply are outcomes, while other failures are errors. Each ping has its
 * own socket; the sequence counter carries over from one ping to the next.
 */
#include "core/update/Echo.h"

#include "core/base/MessageText.h"
#include "core/update/ValidIp.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <expected>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace velmira {

namespace {

// The header holds the type at byte 0, the code at 1, the checksum at 2, the identifier at 4 and
// the sequence at 6; the data follows.
constexpr std::size_t IcmpHeaderSize = 8;
constexpr std::uint8_t EchoReplyType = 0;
constexpr std::uint8_t EchoRequestType = 8;

std::uint16_t readBigEndian16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

void writeBigEndian16(std::uint8_t* bytes, std::uint16_t value)
{
    bytes[0] = static_cast<std::uint8_t>(value >> 8);
    bytes[1] = static_cast<std::uint8_t>(value & 0xFF);
}

// The Internet checksum over the whole message.
std::uint16_t internetChecksum(std::span<const std::uint8_t> bytes)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        sum += readBigEndian16(&bytes[i]);
    // An odd last byte counts as the high half of a word whose low half is zero.
    if (bytes.size() % 2 != 0)
        sum += static_cast<std::uint32_t>(bytes.back()) << 8;
    // Carries are added back until none is left, which can take two rounds: 0x2FFFE becomes
    // 0x10000 and then 1.
    while ((sum >> 16) != 0)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum & 0xFFFF);
}

// Owns the descriptor and closes it on every return path. Copying is disabled because two owners
// would close it twice.
class Socket
{
public:
    explicit Socket(int fd) : m_fd(fd) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// A plain result that does not close its descriptor; the receiver must. raw also tells that
// received packets start with the IP header.
struct IcmpSocket
{
    int fd = -1;
    bool raw = false;
};

int systemSocket(int type)
{
    // SOCK_CLOEXEC keeps the socket from leaking into programs this process starts.
    return ::socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
}

bool refusedByPermission(int error)
{
    return error == EPERM || error == EACCES;
}

// Neither socket could be opened; `refused` when both were refused for want of permission.
struct SocketRefusal
{
    bool refused = false;
    std::string message;
};

// A datagram ICMP socket needs no privilege but is only open to the groups of
// the ping group range; a raw one needs the raw-socket capability. Try them in
// that order.
std::expected<IcmpSocket, SocketRefusal> openIcmpSocket(const IcmpEcho::SocketOpener& open)
{
    int fd = open(SOCK_DGRAM);
    if (fd >= 0)
        return IcmpSocket{fd, false};
    // Saved at once, since the second attempt overwrites errno.
    const int datagramError = errno;
    fd = open(SOCK_RAW);
    if (fd >= 0)
        return IcmpSocket{fd, true};
    const int rawError = errno;
    // Both attempts must fail for want of permission: EACCES and then EPERM count as refused, but
    // running out of descriptors on either one is an ordinary error.
    return std::unexpected(SocketRefusal{refusedByPermission(datagramError) && refusedByPermission(rawError),
                                         "Cannot open an ICMP socket: " + std::string(std::strerror(datagramError)) +
                                             " (datagram), " + std::strerror(rawError) + " (raw)"});
}

// The address splitAddress reads, the same one the updater is given: four decimal
// parts, never a name to look up nor a part read as octal or hexadecimal.
Result<sockaddr_in> resolve(const std::string& host)
{
    const auto numbers = validIpNumbers(host);
    if (!numbers)
        return fail(quotedValue(host) + " is not an address of four numbers from 0 to 255");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The parts are copied first to last, which already is network byte order, so no conversion
    // follows.
    std::memcpy(&address.sin_addr.s_addr, numbers->data(), numbers->size());
    return address;
}

std::uint16_t randomStart()
{
    std::random_device device;
    return static_cast<std::uint16_t>(device());
}

} // namespace

// source is in network byte order, as in sin_addr, while identifier and sequence are in host
// order.
bool isOurEchoReply(std::span<const std::uint8_t> packet, bool withIpHeader, std::uint16_t identifier,
                    std::uint16_t sequence, std::uint32_t source)
{
    if (withIpHeader) {
        if (packet.size() < 20 || (packet[0] >> 4) != 4)
            return false;
        // The low four bits count words of 4 bytes: 0x45 means 20 bytes, 0x46 means 24 because of
        // options.
        const std::size_t headerSize = static_cast<std::size_t>(packet[0] & 0x0F) * 4;
        if (headerSize < 20 || packet.size() < headerSize + IcmpHeaderSize)
            return false;
        std::uint32_t sender = 0;
        std::memcpy(&sender, &packet[12], sizeof sender);
        if (sender != source)
            return false;
        // With the IP header cut off, the offsets below fit both kinds of socket.
        packet = packet.subspan(headerSize);
    }
    if (packet.size() < IcmpHeaderSize)
        return false;
    return packet[0] == EchoReplyType && packet[1] == 0 && readBigEndian16(&packet[4]) == identifier &&
           readBigEndian16(&packet[6]) == sequence;
}

std::string echoNotPermittedMessage(const std::string& program)
{
    return "This user may not send pings: the system refuses it an ICMP socket.\n"
           "To allow pings, as root, either let the user's group send them (sysctl net.ipv4.ping_group_range "
           "shows the groups that may; sysctl -w net.ipv4.ping_group_range=\"0 2147483647\" lets every group), "
           "or give the program the raw-socket capability: setcap cap_net_raw+ep " +
           program;
}

// A size below the header is raised to 8, so the room for data computed in ping cannot wrap below
// zero. An empty opener selects the system's sockets.
IcmpEcho::IcmpEcho(std::chrono::milliseconds timeout, std::size_t packetSize, SocketOpener openSocket)
    : m_timeout(timeout), m_packetSize(packetSize < IcmpHeaderSize ? IcmpHeaderSize : packetSize),
      m_sequence(randomStart()), m_openSocket(openSocket ? std::move(openSocket) : SocketOpener(systemSocket))
{
}

Result<EchoOutcome> IcmpEcho::ping(const std::string& host, const std::string& data)
{
    const auto target = resolve(host);
    if (!target)
        return std::unexpected(target.error());
    const auto opened = openIcmpSocket(m_openSocket);
    if (!opened) {
        if (opened.error().refused)
            return EchoOutcome::NotPermitted;
        return fail(opened.error().message);
    }
    // Takes over the descriptor before anything else can return.
    const Socket socket(opened->fd);
    const bool raw = opened->raw;

    // A datagram socket gets its identifier from the kernel, which also sorts
    // replies by it; on a raw socket we choose it and must sort ourselves.
    std::uint16_t identifier = static_cast<std::uint16_t>(randomStart() ^ static_cast<std::uint16_t>(::getpid()));
    // The counter is 16 bits wide and wraps from 65535 to 0.
    const std::uint16_t sequence = m_sequence.fetch_add(1);

    // The zeros serve as the code, the empty checksum field and the padding after short data.
    std::vector<std::uint8_t> request(m_packetSize, 0);
    request[0] = EchoRequestType;
    writeBigEndian16(&request[4], identifier);
    writeBigEndian16(&request[6], sequence);
    // Longer data is cut to fit: a packet of 32 bytes carries 24 of it.
    std::memcpy(&request[IcmpHeaderSize], data.data(), std::min(data.size(), m_packetSize - IcmpHeaderSize));
    // Comes last, because it covers the finished message with its own field still zero.
    writeBigEndian16(&request[2], internetChecksum(request));

    if (::sendto(socket.fd(), request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&*target),
                 sizeof *target) < 0)
        return fail("Cannot send an echo request to " + quotedValue(host) + ": " + std::strerror(errno));

    // The kernel's identifier is read after sending, when the socket is sure to have one; it is
    // reported in the place of the port.
    if (!raw) {
        sockaddr_in bound{};
        socklen_t boundSize = sizeof bound;
        if (::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&bound), &boundSize) == 0)
            identifier = ntohs(bound.sin_port);
    }

    // Anything else that arrives meanwhile (our own request seen on a raw
    // socket, other programs' echoes, error reports about unrelated traffic)
    // is skipped; only the reply to this request counts.
    const auto deadline = std::chrono::steady_clock::now() + m_timeout;
    std::vector<std::uint8_t> buffer(65536);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return EchoOutcome::NoReply;
        pollfd waiting{socket.fd(), POLLIN, 0};
        // The remaining time was rounded down, so 1 ms is added to keep poll from waking just
        // before the deadline.
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()) + 1);
        if (ready < 0 && errno != EINTR)
            return fail("Cannot wait for the echo reply from " + quotedValue(host) + ": " + std::strerror(errno));
        // A timeout and an interrupting signal both return to the top, where the deadline decides.
        if (ready <= 0)
            continue;
        sockaddr_in sender{};
        socklen_t senderSize = sizeof sender;
        // Does not block even if the announced packet is gone by now, which would otherwise hold
        // the loop past its deadline.
        const ssize_t received = ::recvfrom(socket.fd(), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                            reinterpret_cast<sockaddr*>(&sender), &senderSize);
        // A failed read reports an error about earlier traffic, not an answer.
        if (received <= 0)
            continue;
        const std::span<const std::uint8_t> packet(buffer.data(), static_cast<std::size_t>(received));
        // On a datagram socket this is the only check of the sender, as no IP header is delivered
        // there.
        if (sender.sin_addr.s_addr != target->sin_addr.s_addr)
            continue;
        if (isOurEchoReply(packet, raw, identifier, sequence, target->sin_addr.s_addr))
            return EchoOutcome::Reply;
    }
}

Echo& systemEcho()
{
    // Created on first use and shared by all callers, so their pings draw on one sequence counter.
    static IcmpEcho echo;
    return echo;
}

bool icmpSocketAvailable()
{
    // Opening a socket is the whole test: nothing is sent, and the descriptor is closed at once.
    const auto opened = openIcmpSocket(systemSocket);
    if (!opened)
        return false;
    ::close(opened->fd);
    return true;
}

} // namespace velmira
