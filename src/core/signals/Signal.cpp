/*
 * Looks up and merges the signal messages of a project and names their enum values. A message is
 * identified by its id together with its extended flag, so equal ids in the two formats are
 * different messages.
 */
#include "core/signals/Signal.h"

#include <algorithm>

namespace velmira {

const SignalMessage* SignalDatabase::find(std::uint32_t id, bool extended) const
{
    auto found = std::ranges::find_if(
        messages, [&](const SignalMessage& message) { return message.id == id && message.extended == extended; });
    return found == messages.end() ? nullptr : &*found;
}

void SignalDatabase::update(const std::vector<SignalMessage>& updated, const std::vector<std::string>& moreNodes)
{
    for (const SignalMessage& message : updated) {
        // The lookup returns a pointer into messages, so subtracting the start gives the index to
        // overwrite. Since it runs anew for each message, a later duplicate in the same update
        // replaces the earlier one.
        if (const SignalMessage* held = find(message.id, message.extended))
            messages[static_cast<std::size_t>(held - messages.data())] = message;
        else
            messages.push_back(message);
    }
    for (const std::string& node : moreNodes) {
        if (std::ranges::find(nodes, node) == nodes.end())
            nodes.push_back(node);
    }
}

const char* valueTypeName(SignalValueType type)
{
    switch (type) {
    case SignalValueType::Unsigned:
        return "unsigned";
    case SignalValueType::Signed:
        return "signed";
    case SignalValueType::Float:
        return "float";
    case SignalValueType::Double:
        return "double";
    }
    return "unsigned";
}

const char* byteOrderName(ByteOrder order)
{
    return order == ByteOrder::Intel ? "intel" : "motorola";
}

} // namespace velmira
