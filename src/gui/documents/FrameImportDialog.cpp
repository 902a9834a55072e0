#include "gui/documents/FrameImportDialog.h"

#include "gui/base/QtText.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace velmira::gui {

namespace {

QString kindText(ImportKind kind)
{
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

} // namespace

FrameImportDialog::FrameImportDialog(const QString& fileName, ImportSource source, const ProjectSide& side, Enter enter,
                                     QWidget* parent)
    : QDialog(parent), m_frames(std::move(source.frames)), m_enter(std::move(enter))
{
    setObjectName(QStringLiteral("frameImportDialog"));
    setWindowTitle(QStringLiteral("Import frames"));
    setSizeGripEnabled(true);
    resize(720, 460);

    const auto duplicates = std::ranges::count_if(m_frames, &ImportCandidate::duplicate);
    QString summary =
        QStringLiteral("%1 (%2): %3 frame(s) found").arg(fileName, kindText(source.kind)).arg(m_frames.size());
    if (duplicates > 0)
        summary += QStringLiteral(", %1 already in the table and left unticked").arg(duplicates);
    auto* heading = new QLabel(summary + QLatin1Char('.'), this);
    heading->setObjectName(QStringLiteral("importSummary"));
    heading->setWordWrap(true);

    // The side's columns, then a note naming the duplicates.
    const int columns = static_cast<int>(side.columns.size());
    m_list = new QTableWidget(static_cast<int>(m_frames.size()), columns + 1, this);
    m_list->setObjectName(QStringLiteral("importFrames"));
    QStringList titles;
    for (const FrameColumn& column : side.columns)
        titles << fromUtf8(column.title);
    titles << QStringLiteral("Note");
    m_list->setHorizontalHeaderLabels(titles);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < m_list->rowCount(); ++row) {
        const ImportCandidate& frame = m_frames[static_cast<std::size_t>(row)];
        for (int column = 0; column < columns; ++column) {
            auto* item = new QTableWidgetItem(fromUtf8(frame.cells[static_cast<std::size_t>(column)]));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_list->setItem(row, column, item);
        }
        m_list->item(row, 0)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        m_list->item(row, 0)->setCheckState(frame.duplicate ? Qt::Unchecked : Qt::Checked);
        auto* note = new QTableWidgetItem(frame.duplicate ? DuplicateNote : QString());
        note->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (frame.duplicate)
            note->setToolTip(
                QStringLiteral("The identifier and format are in the table already, or earlier in the file."));
        m_list->setItem(row, columns, note);
    }
    m_list->resizeColumnsToContents();

    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("importNotes"));
    m_notes->setReadOnly(true);
    QStringList notes;
    for (const std::string& note : source.notes)
        notes << fromUtf8(note);
    m_notes->setPlainText(notes.join(QLatin1Char('\n')));
    m_notes->setVisible(!notes.isEmpty());
    m_notes->setMaximumHeight(110);

    auto* all = new QPushButton(QStringLiteral("Tick all"), this);
    all->setObjectName(QStringLiteral("tickAllButton"));
    auto* none = new QPushButton(QStringLiteral("Tick none"), this);
    none->setObjectName(QStringLiteral("tickNoneButton"));
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Import"));
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("importTickedButton"));
    for (QPushButton* button : {all, none})
        button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch();
    buttons->addWidget(box);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_notes);
    layout->addLayout(buttons);

    connect(all, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { tickAll(false); });
    connect(box, &QDialogButtonBox::accepted, this, &FrameImportDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &FrameImportDialog::reject);
}

std::vector<ImportCandidate> FrameImportDialog::tickedFrames() const
{
    std::vector<ImportCandidate> ticked;
    for (int row = 0; row < m_list->rowCount(); ++row) {
        if (m_list->item(row, 0)->checkState() == Qt::Checked)
            ticked.push_back(m_frames[static_cast<std::size_t>(row)]);
    }
    return ticked;
}

void FrameImportDialog::tickAll(bool ticked)
{
    for (int row = 0; row < m_list->rowCount(); ++row)
        m_list->item(row, 0)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void FrameImportDialog::accept()
{
    if (m_enter(tickedFrames()))
        QDialog::accept();
}

} // namespace velmira::gui
