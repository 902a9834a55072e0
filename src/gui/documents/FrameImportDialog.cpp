/*
 * Lets the user pick which frames of a read file enter the frame table. Row n of the list stands
 * for frames[n] of m_source, and the ticks live in the check boxes of the first column alone. A
 * changed node or source address reads the file again through m_read, carries ticks over and
 * rebuilds the list. Import passes the ticked frames to m_enter and closes if that returns true.
 * An error of the reading or the address blocks Import until a later reading clears it.
 */
#include "gui/documents/FrameImportDialog.h"

#include "gui/base/QtText.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace velmira::gui {

namespace {

QString kindText(ImportKind kind)
{
    // Csv leaves the switch for the return below, which serves as the fallback too, so the
    // function returns a text for whatever value comes in.
    switch (kind) {
    case ImportKind::Dbc:
        return QStringLiteral("DBC file");
    case ImportKind::Candump:
        return QStringLiteral("candump log");
    case ImportKind::Csv:
        break;
    }
    return QStringLiteral("CSV of a frame table");
}

const QString DuplicateNote = QStringLiteral("duplicate");
// First entry of the node box; readAgain takes position 0 as no node chosen and does not compare
// this text.
const QString AllNodes = QStringLiteral("all nodes");

} // namespace

// The body has to work with m_source and not source, which has been moved from by the time it
// runs. The caller passes in a first reading, so m_read is not used until a choice changes.
FrameImportDialog::FrameImportDialog(const QString& fileName, ImportSource source, const ProjectSide& side, Read read,
                                     Enter enter, QWidget* parent)
    : QDialog(parent), m_fileName(fileName), m_side(side), m_source(std::move(source)), m_read(std::move(read)),
      m_enter(std::move(enter))
{
    setObjectName(QStringLiteral("frameImportDialog"));
    setWindowTitle(QStringLiteral("Import frames"));
    setSizeGripEnabled(true);
    resize(720, 460);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("importSummary"));
    m_summary->setWordWrap(true);

    // The choices of a DBC file: the node whose messages are taken, and the J1939 source address.
    auto* choices = new QWidget(this);
    auto* choiceRow = new QHBoxLayout(choices);
    choiceRow->setContentsMargins(0, 0, 0, 0);
    auto* nodeLabel = new QLabel(QStringLiteral("Node:"), choices);
    m_node = new QComboBox(choices);
    m_node->setObjectName(QStringLiteral("importNode"));
    m_node->addItem(AllNodes);
    for (const std::string& node : m_source.nodes)
        m_node->addItem(fromUtf8(node));
    m_node->setToolTip(side.isSent() ? QStringLiteral("Only the messages this node sends.")
                                     : QStringLiteral("Only the messages with a signal this node receives."));
    nodeLabel->setBuddy(m_node);
    auto* addressLabel = new QLabel(QStringLiteral("Source address:"), choices);
    m_address = new QLineEdit(choices);
    m_address->setObjectName(QStringLiteral("importSourceAddress"));
    m_address->setPlaceholderText(QStringLiteral("as in the file"));
    m_address->setMaximumWidth(110);
    m_address->setToolTip(side.isSent()
                              ? QStringLiteral("The converter's J1939 source address (0x00 to 0xFD), put into every "
                                               "identifier of the file.")
                              : QStringLiteral("The J1939 source address of the installed ECU (0x00 to 0xFD), put "
                                               "into every identifier of the file."));
    addressLabel->setBuddy(m_address);
    // A log or CSV has neither choice, and a DBC file shows just those that apply: node names when
    // it lists some, the address when it is J1939. The box around them is hidden when both are, so
    // that no empty row is left.
    const bool dbc = m_source.kind == ImportKind::Dbc;
    const bool nodes = dbc && !m_source.nodes.empty();
    for (QWidget* widget : {static_cast<QWidget*>(nodeLabel), static_cast<QWidget*>(m_node)}) {
        widget->setVisible(nodes);
        choiceRow->addWidget(widget);
    }
    for (QWidget* widget : {static_cast<QWidget*>(addressLabel), static_cast<QWidget*>(m_address)}) {
        widget->setVisible(dbc && m_source.j1939);
        choiceRow->addWidget(widget);
    }
    choiceRow->addStretch();
    choices->setVisible(nodes || (dbc && m_source.j1939));

    // The side's columns, then a note naming the duplicates.
    const int columns = static_cast<int>(side.columns.size());
    m_list = new QTableWidget(0, columns + 1, this);
    m_list->setObjectName(QStringLiteral("importFrames"));
    QStringList titles;
    for (const FrameColumn& column : side.columns)
        titles << fromUtf8(column.title);
    titles << QStringLiteral("Note");
    m_list->setHorizontalHeaderLabels(titles);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->horizontalHeader()->setStretchLastSection(true);

    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("importNotes"));
    m_notes->setReadOnly(true);
    m_notes->setMaximumHeight(110);

    auto* all = new QPushButton(QStringLiteral("Tick all"), this);
    all->setObjectName(QStringLiteral("tickAllButton"));
    auto* none = new QPushButton(QStringLiteral("Tick none"), this);
    none->setObjectName(QStringLiteral("tickNoneButton"));
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_importButton = box->button(QDialogButtonBox::Ok);
    m_importButton->setText(QStringLiteral("Import"));
    m_importButton->setObjectName(QStringLiteral("importTickedButton"));
    for (QPushButton* button : {all, none})
        button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch();
    buttons->addWidget(box);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(choices);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_notes);
    layout->addLayout(buttons);

    // An empty map leaves each row at its default tick.
    showSource(Ticks{});
    m_list->resizeColumnsToContents();

    connect(all, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { tickAll(false); });
    connect(box, &QDialogButtonBox::accepted, this, &FrameImportDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &FrameImportDialog::reject);
    // Connected after the box was filled: adding the first entry moves the current index from -1
    // to 0, which would start a reading from within the constructor.
    connect(m_node, &QComboBox::currentIndexChanged, this, &FrameImportDialog::readAgain);
    // Enter in the address field reads again; it must not also press Import.
    connect(m_address, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also comes when the focus leaves, so an unchanged address is not read
        // again. The m_problem test covers going back: after 0x21 was read and 0xFE refused,
        // typing 0x21 equals m_addressRead but must still clear the error.
        if (m_address->text().trimmed() != m_addressRead || m_problem)
            readAgain();
    });
}

// QLineEdit lets Enter travel on to the dialog after editingFinished, where QDialog would press
// the default button; accepting the event here ends it.
void FrameImportDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter in the address field has read the file again; the new list is for
    // the user to look at before Import.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() == m_address) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrameImportDialog::readAgain()
{
    // The ticks are taken first, while list and m_source still match row for row. They are kept by
    // identifier and format, as another node may give other rows. J1939 has the source address in
    // the lowest byte, so 0x18FEF100 with 0x21 put in is 0x18FEF121 and starts from its default
    // tick.
    Ticks ticks;
    for (int row = 0; row < m_list->rowCount(); ++row) {
        const ImportCandidate& frame = m_source.frames[static_cast<std::size_t>(row)];
        ticks.emplace(std::pair{frame.id, frame.extended}, m_list->item(row, 0)->checkState() == Qt::Checked);
    }
    m_problem.reset();
    ImportOptions options;
    if (m_node->currentIndex() > 0)
        options.node = m_node->currentText().toStdString();
    const QString address = m_address->text().trimmed();
    if (!address.isEmpty()) {
        options.sourceAddress = readSourceAddress(address.toStdString());
        if (!options.sourceAddress) {
            // The list stays as it was read; Import waits for an address it can use.
            m_problem = "Source address \"" + address.toStdString() +
                        "\" is not a J1939 source address: give one from 0x00 to 0xFD, or leave it empty";
            showNotes();
            return;
        }
    }
    // Set once the address is usable, so a refused one leaves the last address that went to
    // m_read.
    m_addressRead = address;
    auto source = m_read(options);
    if (!source) {
        // A failed reading empties the list, so no frames of the earlier choice stand beside the
        // error; kind and node names stay, and the summary then reports 0 frames.
        m_problem = source.error().message();
        m_source.frames.clear();
        m_source.notes.clear();
        m_source.refusal.reset();
    } else {
        m_source = std::move(*source);
    }
    showSource(ticks);
}

void FrameImportDialog::showSource(const Ticks& ticks)
{
    const auto& frames = m_source.frames;
    const auto duplicates = std::ranges::count_if(frames, &ImportCandidate::duplicate);
    QString summary =
        QStringLiteral("%1 (%2): %3 frame(s) found").arg(m_fileName, kindText(m_source.kind)).arg(frames.size());
    if (duplicates > 0)
        summary += QStringLiteral(", %1 already in the table and left unticked").arg(duplicates);
    m_summary->setText(summary + QLatin1Char('.'));

    const int columns = static_cast<int>(m_side.columns.size());
    m_list->setRowCount(static_cast<int>(frames.size()));
    for (int row = 0; row < m_list->rowCount(); ++row) {
        const ImportCandidate& frame = frames[static_cast<std::size_t>(row)];
        for (int column = 0; column < columns; ++column) {
            auto* item = new QTableWidgetItem(fromUtf8(frame.cells[static_cast<std::size_t>(column)]));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_list->setItem(row, column, item);
        }
        bool ticked = !frame.duplicate;
        // An earlier tick state wins over the default, so a duplicate ticked by hand is not
        // unticked by a new reading.
        if (auto before = ticks.find({frame.id, frame.extended}); before != ticks.end())
            ticked = before->second;
        // Needs the item the column loop has just made, so the side must have at least one column.
        // Other cells get no check box.
        m_list->item(row, 0)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        m_list->item(row, 0)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        auto* note = new QTableWidgetItem(frame.duplicate ? DuplicateNote : QString());
        note->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (frame.duplicate)
            note->setToolTip(
                QStringLiteral("The identifier and format are in the table already, or earlier in the file."));
        m_list->setItem(row, columns, note);
    }
    showNotes();
}

void FrameImportDialog::showNotes()
{
    QStringList notes;
    std::optional<std::string> problem = m_problem;
    // The dialog's own problem goes before the refusal that came with the source; either is shown
    // first and disables Import, while plain notes do not.
    if (!problem && m_source.refusal)
        problem = m_source.refusal->message();
    if (problem)
        notes << fromUtf8(*problem);
    for (const std::string& note : m_source.notes)
        notes << fromUtf8(note);
    m_notes->setPlainText(notes.join(QLatin1Char('\n')));
    m_notes->setVisible(!notes.isEmpty());
    m_importButton->setEnabled(!problem);
}

// Copies the frames in list order, so m_source stays whole if m_enter refuses them. The result may
// be empty.
std::vector<ImportCandidate> FrameImportDialog::tickedFrames() const
{
    std::vector<ImportCandidate> ticked;
    for (int row = 0; row < m_list->rowCount(); ++row) {
        if (m_list->item(row, 0)->checkState() == Qt::Checked)
            ticked.push_back(m_source.frames[static_cast<std::size_t>(row)]);
    }
    return ticked;
}

// Covers duplicates as well, which start unticked.
void FrameImportDialog::tickAll(bool ticked)
{
    for (int row = 0; row < m_list->rowCount(); ++row)
        m_list->item(row, 0)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void FrameImportDialog::accept()
{
    if (!m_importButton->isEnabled())
        return;
    // On false the dialog stays open with its ticks, so the user can change the choice and try
    // again.
    if (m_enter(tickedFrames(), m_source))
        QDialog::accept();
}

} // namespace velmira::gui
