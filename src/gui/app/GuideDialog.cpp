/*
 * Supplies the wording of the five-step guide and of the main window's tooltips, and shows the
 * guide in a small window. The hints are a constant table that the main window reads through
 * stepHints() and matches to its controls by object name. firstProjectGuide() returns the longer
 * text, which the GuideDialog constructor puts into a label. The two texts are written out
 * separately, so a changed step has to be edited in both.
 */
#include "gui/app/GuideDialog.h"

#include "gui/base/Look.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace velmira::gui {

namespace {

// The names must equal the controls' object names in the main window letter for letter, including
// the uneven case of "btn_CAN_Rec_Frames" and "Btn_CAN_Send_Frame". A name that matches no control
// is skipped there without a message, so a misspelling shows up only as a missing tooltip.
constexpr StepHint Hints[] = {
    {"Label2", "Step 1: start a new project or open one from PROJECTS (F1: the first project in five steps)"},
    {"New", "Step 1: type a name for the new project and press OK; the caption then ends in its name"},
    {"open", "Step 1: reopen an existing project folder below PROJECTS"},
    {"Label3", "Step 2: the converter's settings (F1: the first project in five steps)"},
    {"btn_Prm_Gen", "Step 2: the converter's IP settings, the sizes of the EtherNet/IP input and output images "
                    "and the CAN bit rate"},
    {"Label4", "Step 3: what the converter receives (F1: the first project in five steps)"},
    {"btn_CAN_Rec_Frames", "Step 3: the CAN frames the converter receives, one row each "
                           "(COB ID, type, dimension, time-out, mnemonic)"},
    {"btn_RecInfo", "Step 3: for every data byte of every received frame, the input image byte it fills"},
    {"Label5", "Step 4: what the converter sends (F1: the first project in five steps)"},
    {"Btn_CAN_Send_Frame", "Step 4: the CAN frames the converter sends, one row each "
                           "(COB ID, type, dimension, timing, mnemonic)"},
    {"btn_SenInfo", "Step 4: for every data byte of every sent frame, the output image byte it comes from"},
    {"Label6", "Step 5: into the device (F1: the first project in five steps)"},
    {"CreateBin", "Step 5: compile bin/bank1.bin and bin/bank2.bin, check that the device answers and hand both "
                  "images to the updater"},
};

} // namespace

std::span<const StepHint> stepHints()
{
    // The span refers to the constant table, which lives as long as the program, so callers may
    // keep it. Its length follows the table when entries are added.
    return Hints;
}

QString firstProjectGuide()
{
    // The pieces join into one literal without separators, so a piece that breaks off between
    // words must end in its own space. The text is read as markup: a literal "<" or "&" would have
    // to be written as an entity. Button captions such as "Receive Frames" are quoted here and
    // need changing along with the buttons.
    return QStringLiteral(
        "<p><b>Your first project in five steps</b></p>"
        "<p><b>1. New project</b> (Step 1): type a name, for example <i>Line2</i>, and press OK. "
        "The caption now ends in the project's name. \"Open project\" reopens an existing one.</p>"
        "<p><b>2. Set Communication</b> (Step 2): the converter's IP settings, the sizes of the EtherNet/IP "
        "input and output images and the CAN bit rate.</p>"
        "<p><b>3. Frames</b> (Steps 3 and 4): \"Receive Frames\" and \"Send Frames\" list the CAN frames the "
        "converter receives and sends, one row each (COB ID, type, dimension, timing and a mnemonic); "
        "\"Import…\" takes them from a DBC file, a candump log or a CSV.</p>"
        "<p><b>4. Byte maps</b> (Steps 3 and 4): \"Info Receive\" and \"Info Send\" give, for every data byte "
        "of every frame, the byte of the EtherNet/IP image it fills or comes from; \"Image Map\" shows the "
        "image and maps the remaining bytes at one click.</p>"
        "<p><b>5. Update Device</b> (Step 5): compiles the project into bin/bank1.bin and bin/bank2.bin, "
        "checks that the device answers at the address you give, and hands both images to the maker's "
        "updater program.</p>");
}

GuideDialog::GuideDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("guideDialog"));
    setWindowTitle(QStringLiteral("Your first project"));
    applyWindowLook(this);
    // The main window stays usable while the guide is open, so the steps can be followed with the
    // text in view.
    setModal(false);

    auto* text = new QLabel(firstProjectGuide(), this);
    text->setObjectName(QStringLiteral("guideText"));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    // A wrapping label has no natural width of its own; fixing it settles where the lines break
    // and so how tall the text becomes.
    text->setFixedWidth(440);

    auto* close = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    // The alignment keeps the button at its natural size on the right instead of stretching it
    // across the window.
    layout->addWidget(close, 0, Qt::AlignRight);
    // Ties the window's size to what the layout asks for, so the user cannot resize it and it
    // grows with a longer text.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace velmira::gui
