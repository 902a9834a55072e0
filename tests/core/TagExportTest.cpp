/*
 * Checks how image bytes get their tag names and how a project folder becomes a set of tags ready
 * for rendering. The project tests write small XML files into a temporary folder, call
 * buildProjectTags on it and compare the names, descriptions, warnings or errors that come back.
 * An Info file says where in the image a frame's bytes go, and its rows pair by position with the
 * rows of the matching Frame file. A limit of 40 characters runs through plain names, byte names
 * and the type names built from a module name.
 */
#include "core/exchange/TagExport.h"

#include "CoreTestSupport.h"

#include <gtest/gtest.h>

namespace velmira {
namespace {

using test::TempFolder;

TEST(TagExport, reducesNamesToTheTagRules)
{
    // A run of characters other than letters and digits becomes one underscore, underscores at the
    // ends go, and a leading digit gets T_ in front. The two bytes of the UTF-8 letter in the
    // fourth row form one such run. 39 x and _y are 41 characters; cut to 40 they would end in an
    // underscore, so 39 remain.
    const std::pair<std::string, std::string> cases[] = {
        {"Engine Speed", "Engine_Speed"},
        {"__a--b__c__", "a_b_c"},
        {"3rd gear", "T_3rd_gear"},
        {"Temp\xC3\xA9rature", "Temp_rature"},
        {std::string(50, 'x'), std::string(40, 'x')},
        {std::string(39, 'x') + "_y", std::string(39, 'x')},
        {"", ""},
        {"%%", ""},
    };
    for (const auto& [text, name] : cases)
        EXPECT_EQ(tagName(text), name) << text;
}

// Names after the first frame of a byte, numbered when they meet another
// ignoring case; a shared output byte names every frame; a byte beyond the
// image is only a warning.
TEST(TagExport, namesEveryImageByte)
{
    TempFolder project;
    project.write("pargen.xml", "<Par_Gen><Eth_NumByte_IN>3</Eth_NumByte_IN><Eth_NumByte_OUT>2</Eth_NumByte_OUT>"
                                "</Par_Gen>");
    // Row 2 has no Mnemonic, so its name falls back to the row number and the Cob_Id in
    // hexadecimal: row 2 with $1b gives F2_1B_B1.
    project.write("Receive_Frame.xml",
                  "<EtherNetIP_to_Receive_CAN><Receive_Frames>"
                  "<row Cob_Id=\"0x1A0\" Type=\"2.0A (11 bits)\" Dimension=\"2\" TimeOut=\"0\" Mnemonic=\"pump\"/>"
                  "<row Cob_Id=\"$1b\" Type=\"2.0B (29 bits)\" Dimension=\"1\" TimeOut=\"0\" Mnemonic=\"\"/>"
                  "<row Cob_Id=\"5\" Type=\"2.0A (11 bits)\" Dimension=\"1\" TimeOut=\"0\" Mnemonic=\"PUMP\"/>"
                  "</Receive_Frames></EtherNetIP_to_Receive_CAN>");
    // Row 1 sends its bytes to image bytes 2 and 9, row 2 to byte 0 and row 3 to byte 1.
    project.write("Receive_Info.xml", "<Receive_Frames_Info>"
                                      "<row B1=\"2\" B2=\"9\" B3=\"0\" B4=\"0\" B5=\"0\" B6=\"0\" B7=\"0\" B8=\"0\"/>"
                                      "<row B1=\"0\" B2=\"0\" B3=\"0\" B4=\"0\" B5=\"0\" B6=\"0\" B7=\"0\" B8=\"0\"/>"
                                      "<row B1=\"1\" B2=\"0\" B3=\"0\" B4=\"0\" B5=\"0\" B6=\"0\" B7=\"0\" B8=\"0\"/>"
                                      "</Receive_Frames_Info>");
    project.write("Send_Frame.xml",
                  "<EtherNetIP_to_Send_CAN><Send_Frames>"
                  "<row Cob_Id=\"0x10\" Type=\"2.0A (11 bits)\" Dimension=\"1\" Send_Type=\"\" Timer_Send=\"0\" "
                  "Mnemonic=\"A\"/>"
                  "<row Cob_Id=\"0x11\" Type=\"2.0A (11 bits)\" Dimension=\"1\" Send_Type=\"\" Timer_Send=\"0\" "
                  "Mnemonic=\"B\"/>"
                  "</Send_Frames></EtherNetIP_to_Send_CAN>");
    // Both frames share byte 1. Their Dimension is 1, so the zeros in B2 to B8 are no mapping to
    // byte 0, which must stay unused.
    project.write("Send_Info.xml", "<Send_Frames_Info>"
                                   "<row B1=\"1\" B2=\"0\" B3=\"0\" B4=\"0\" B5=\"0\" B6=\"0\" B7=\"0\" B8=\"0\"/>"
                                   "<row B1=\"1\" B2=\"0\" B3=\"0\" B4=\"0\" B5=\"0\" B6=\"0\" B7=\"0\" B8=\"0\"/>"
                                   "</Send_Frames_Info>");
    auto tags = buildProjectTags(project.path().string());
    ASSERT_TRUE(tags) << tags.error().message();

    // The test stops here on a wrong count, since the indexes below would run past the vector.
    ASSERT_EQ(tags->input.bytes.size(), 3u);
    EXPECT_EQ(tags->input.bytes[0].name, "F2_1B_B1");
    // Numbering follows the image bytes, not the frame rows. Byte 1, from row 3, takes PUMP_B1
    // first, so byte 2, from row 1, becomes pump_B1_2 although its row comes earlier.
    EXPECT_EQ(tags->input.bytes[1].name, "PUMP_B1");
    EXPECT_EQ(tags->input.bytes[2].name, "pump_B1_2");
    EXPECT_EQ(tags->input.bytes[2].description, "input byte 2: Cob_Id 0x1A0 2.0A (11 bits), frame row 1 byte 1 (pump)");
    ASSERT_EQ(tags->output.bytes.size(), 2u);
    EXPECT_EQ(tags->output.bytes[0].name, "Out_Spare_0");
    EXPECT_FALSE(tags->output.bytes[0].used);
    EXPECT_EQ(tags->output.bytes[1].name, "A_B1");
    EXPECT_EQ(tags->output.bytes[1].description, "output byte 1: Cob_Id 0x10 2.0A (11 bits), frame row 1 byte 1 (A); "
                                                 "Cob_Id 0x11 2.0A (11 bits), frame row 2 byte 1 (B)");
    // The entry B2=9 of row 1 is the one outside bytes 0 to 2; the tags for the other bytes are
    // built all the same.
    ASSERT_EQ(tags->warnings.size(), 1u);
    EXPECT_NE(tags->warnings[0].find("frame row 1 byte 2 (pump) is at byte 9, beyond the image of 3 bytes"),
              std::string::npos)
        << tags->warnings[0];
}

// A long Mnemonic loses letters, never its _B<n> or the number that makes it
// unique; free bytes are named apart in the two images; a module name leaves
// room for the _In and _Out of its type names.
TEST(TagExport, shortensTheStemOfLongNamesAndKeepsEveryNameUnique)
{
    TempFolder project;
    const std::string longName(50, 'A');
    project.write("pargen.xml", "<Par_Gen><Eth_NumByte_IN>3</Eth_NumByte_IN><Eth_NumByte_OUT>2</Eth_NumByte_OUT>"
                                "</Par_Gen>");
    project.write("Receive_Frame.xml",
                  "<EtherNetIP_to_Receive_CAN><Receive_Frames>"
                  "<row Cob_Id=\"0x1\" Type=\"2.0A (11 bits)\" Dimension=\"1\" TimeOut=\"0\" Mnemonic=\"" +
                      longName +
                      "\"/>"
                      "<row Cob_Id=\"0x2\" Type=\"2.0A (11 bits)\" Dimension=\"1\" TimeOut=\"0\" Mnemonic=\"" +
                      longName + "\"/></Receive_Frames></EtherNetIP_to_Receive_CAN>");
    // With a Dimension of 1, B1 alone is enough in each row.
    project.write("Receive_Info.xml", "<Receive_Frames_Info>"
                                      "<row B1=\"0\"/><row B1=\"1\"/></Receive_Frames_Info>");
    // No Send files are written, so the whole output image is free and still gets its names.
    auto tags = buildProjectTags(project.path().string());
    ASSERT_TRUE(tags) << tags.error().message();
    // The suffix gets its room first: 37 letters and _B1 make 40 characters, and 35 letters and
    // _B1_2 make 40 again. The frames fill input bytes 0 and 1, which leaves byte 2 spare.
    const std::vector<std::string> expected = {std::string(37, 'A') + "_B1", std::string(35, 'A') + "_B1_2",
                                               "In_Spare_2", "Out_Spare_0", "Out_Spare_1"};
    std::vector<std::string> names;
    // Both images go into one list, input first and in byte order, so a single comparison also
    // covers names across the images.
    for (const ImageTags* image : {&tags->input, &tags->output}) {
        for (const ImageTag& tag : image->bytes)
            names.push_back(tag.name);
    }
    EXPECT_EQ(names, expected);

    // 36 characters and the 4 of _Out reach the limit of 40 exactly, so one more letter must be
    // refused.
    const std::string module36(36, 'M');
    EXPECT_TRUE(checkModuleName(module36));
    auto refused = checkModuleName(module36 + "M");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              "the module name \"" + module36 +
                  "M\" must start with a letter and hold only letters, digits and single underscores, at most 36 "
                  "characters (its type names add _In and _Out)");
    // The longest accepted module name goes through the renderer to show that its type name is
    // written whole and not cut.
    TagExportOptions options;
    options.module = module36;
    auto l5x = renderTags(*tags, TagFormat::L5x, options);
    ASSERT_TRUE(l5x);
    EXPECT_NE(l5x->find("Name=\"" + module36 + "_Out\""), std::string::npos);
}

// The image sizes are taken as the compiler takes them: a size that is no
// number is the default, one the settings' check refuses stops the export.
TEST(TagExport, takesTheImageSizesAsTheCompilerDoes)
{
    // A null message marks a project that must load; any other is the exact error text. In the
    // first row one size is not a number and the other element is empty, and both give the default
    // of 20. 501 and -1 lie just outside the range.
    const std::pair<const char*, const char*> cases[] = {
        {"<Eth_NumByte_IN>abc</Eth_NumByte_IN><Eth_NumByte_OUT/>", nullptr},
        {"<Eth_NumByte_IN>501</Eth_NumByte_IN>", "pargen.xml: Eth_NumByte_IN 501 is not an image size from 0 to 500"},
        {"<Eth_NumByte_OUT>-1</Eth_NumByte_OUT>", "pargen.xml: Eth_NumByte_OUT -1 is not an image size from 0 to 500"},
    };
    for (const auto& [elements, message] : cases) {
        TempFolder project;
        project.write("pargen.xml", "<Par_Gen>" + std::string(elements) + "</Par_Gen>");
        auto tags = buildProjectTags(project.path().string());
        if (message) {
            ASSERT_FALSE(tags) << elements;
            EXPECT_EQ(tags.error().message(), message);
            // A failed result holds no tags, so the size checks below must not be reached.
            continue;
        }
        ASSERT_TRUE(tags) << tags.error().message();
        EXPECT_EQ(tags->input.bytes.size(), 20u);
        EXPECT_EQ(tags->output.bytes.size(), 20u);
    }
}

} // namespace
} // namespace velmira
