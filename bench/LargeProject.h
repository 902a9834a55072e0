// The largest project the editors can produce (500 received and 500 sent
// frames, eight mapped bytes each, every setting given), written the same way
// make_large_project.py writes it; shared by the benchmarks.
#pragma once

#include "core/base/AtomicFile.h"
#include "core/documents/XmlDocument.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace velmira::bench {

namespace fs = std::filesystem;

// Keep this even: writeLargeProject picks a sent frame's type from k but its id from k + Frames,
// and the two agree only while adding Frames leaves the parity unchanged.
constexpr int Frames = 500;
// Mapped positions wrap at this size. The settings repeat it as the text "500" in Eth_NumByte_IN
// and Eth_NumByte_OUT, so change them together.
constexpr int ImageBytes = 500;

// Appending instead of "text" + std::string avoids a false -Wrestrict of GCC 12 at -O3.
inline std::string numbered(std::string_view prefix, int k)
{
    std::string text(prefix);
    text += std::to_string(k);
    return text;
}

// Even k gives an id that fits 11 bits, odd k one that needs 29: 0 gives 0x100, 1 gives
// 0x18FF0001, and the largest even k in use, 998, gives 0x4E6.
inline std::string hexId(int k)
{
    // The longest id, such as 0x18FF03E7, takes ten characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", k % 2 ? 0x18FF0000 + k : 0x100 + k);
    return text;
}

// Lays the frames end to end over the image, eight consecutive positions each, starting at first
// and wrapping at ImageBytes. With first 0, frame 62 gets 496 to 499 and then 0 to 3. The 4000
// mapped bytes cover each of the 500 positions eight times, so frames overlap.
inline std::vector<RowAttributes> infoRows(int first)
{
    std::vector<RowAttributes> rows;
    for (int k = 0; k < Frames; ++k) {
        RowAttributes row;
        for (int n = 1; n <= 8; ++n)
            row.emplace_back(numbered("B", n), std::to_string((first + 8 * k + n - 1) % ImageBytes));
        rows.push_back(std::move(row));
    }
    return rows;
}

inline bool writeLargeProject(const fs::path& folder)
{
    std::vector<RowAttributes> received;
    std::vector<RowAttributes> sent;
    for (int k = 0; k < Frames; ++k) {
        // Must follow the same parity as hexId, or an id would not fit its type.
        const std::string type = k % 2 ? "2.0B (29 bits)" : "2.0A (11 bits)";
        received.push_back({{"Cob_Id", hexId(k)},
                            {"Type", type},
                            {"Dimension", "8"},
                            {"TimeOut", std::to_string(1000 + k)},
                            {"Mnemonic", numbered("In ", k)}});
        // Ids continue after the received ones, so no id occurs on both sides: frame 0 is 0x2F4
        // here. Timer_Send is filled even for the every-third frame sent on data change.
        sent.push_back({{"Cob_Id", hexId(k + Frames)},
                        {"Type", type},
                        {"Dimension", "8"},
                        {"Send_Type", k % 3 == 0 ? "On Data Change" : "On Timer"},
                        {"Timer_Send", std::to_string(10 + k)},
                        {"Mnemonic", numbered("Out ", k)}});
    }
    const std::vector<NamedText> settings = {{"Eth_IP1", "192"},
                                             {"Eth_IP2", "168"},
                                             {"Eth_IP3", "1"},
                                             {"Eth_IP4", "100"},
                                             {"Eth_SM1", "255"},
                                             {"Eth_SM2", "255"},
                                             {"Eth_SM3", "255"},
                                             {"Eth_SM4", "0"},
                                             {"Eth_GAT1", "192"},
                                             {"Eth_GAT2", "168"},
                                             {"Eth_GAT3", "1"},
                                             {"Eth_GAT4", "1"},
                                             {"Eth_EN_GAT", "1"},
                                             {"Eth_PORT", "44818"},
                                             {"Eth_NumByte_IN", "500"},
                                             {"Eth_NumByte_OUT", "500"},
                                             {"EtherNetIP_En_CAN_Polls", "1"},
                                             {"EtherNetIP_CAN_Polls", "499"},
                                             {"Can_Baud", "9"}};

    const std::string communication = renderValueDocument("Par_Gen", settings);
    const std::string receiveFrames = renderRowDocument("EtherNetIP_to_Receive_CAN", "Receive_Frames", received);
    const std::string sendFrames = renderRowDocument("EtherNetIP_to_Send_CAN", "Send_Frames", sent);
    const std::string receiveInfo = renderRowDocument("Receive_Frames_Info", std::nullopt, infoRows(0));
    // Starting at 7 makes the sent map differ from the received one: B1 of frame 0 is 7 instead of
    // 0.
    const std::string sendInfo = renderRowDocument("Send_Frames_Info", std::nullopt, infoRows(7));
    return saveFilesAtomically({{folder / "pargen.xml", communication},
                                {folder / "Receive_Frame.xml", receiveFrames},
                                {folder / "Send_Frame.xml", sendFrames},
                                {folder / "Receive_Info.xml", receiveInfo},
                                {folder / "Send_Info.xml", sendInfo}})
        .has_value();
}

// The large project of a benchmark run: the folder VELMIRA_BENCH_PROJECT names, or one
// written once into a temporary folder that is removed when the run ends. Empty when
// it cannot be written.
inline const std::string& largeProjectDir()
{
    // The temporary folder's name stays in a plain array, which outlives the string at exit.
    static char temporary[] = "/tmp/velmira-bench-XXXXXX";
    // Runs on the first call only; later calls return the same string, so a failure is remembered
    // too.
    static const std::string folder = [] {
        // Returned before any folder is created or cleanup registered, so a given folder is
        // neither written nor removed here.
        if (const char* given = std::getenv("VELMIRA_BENCH_PROJECT"))
            return std::string(given);
        // mkdtemp replaces the X characters in place, so the array holds the real path from here
        // on.
        if (!::mkdtemp(temporary))
            return std::string();
        // Registered before writing, so a partly written project is removed too. The error_code
        // overload keeps a failed removal from throwing during exit.
        std::atexit([] {
            std::error_code error;
            fs::remove_all(temporary, error);
        });
        return writeLargeProject(temporary) ? std::string(temporary) : std::string();
    }();
    return folder;
}

} // namespace velmira::bench
