/*
 * Shows a folder comparison as a summary label above a list of lines. The constructor builds the
 * widgets once, and showDiff() can then be called repeatedly: it empties the list and sorts the
 * lines core produces into the label or the list, styling them by kind.
 */
#include "gui/diff/DiffWindow.h"

#include "core/diff/DiffReport.h"
#include "gui/base/Look.h"
#include "gui/base/QtText.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmira::gui {

DiffWindow::DiffWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DiffWindow"));
    setWindowTitle(QStringLiteral("Compare with\u2026"));
    applyWindowLook(this);
    resize(760, 440);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("DiffSummary"));
    // Bold is set on a copy of the label's own font, which keeps its family and size.
    QFont bold = m_summary->font();
    bold.setBold(true);
    m_summary->setFont(bold);
    m_summary->setWordWrap(true);

    m_lines = new QListWidget(this);
    m_lines->setObjectName(QStringLiteral("DiffLines"));
    m_lines->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lines->setUniformItemSizes(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("Close"));
    // Close has the reject role in a button box, so pressing it arrives as rejected().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_lines, 1);
    layout->addWidget(buttons);
}

void DiffWindow::showDiff(const FolderDiff& diff)
{
    m_lines->clear();
    for (const DiffLine& line : diffLines(diff)) {
        // The summary goes into the label and takes no row in the list.
        if (line.kind == DiffLineKind::Summary) {
            m_summary->setText(fromUtf8(line.text));
            continue;
        }
        const bool indented = line.kind == DiffLineKind::Change || line.kind == DiffLineKind::Listed;
        // Giving the list as parent appends the item and hands over its ownership, so clear()
        // deletes it at the next call.
        auto* item = new QListWidgetItem(fromUtf8((indented ? "  " : "") + line.text), m_lines);
        if (line.kind == DiffLineKind::Heading) {
            QFont font = m_lines->font();
            font.setBold(true);
            item->setFont(font);
        } else if (line.kind == DiffLineKind::Listed) {
            item->setForeground(StepLabelText);
        }
    }
}

} // namespace velmira::gui
