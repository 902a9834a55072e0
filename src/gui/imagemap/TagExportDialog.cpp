/*
 * Builds the form from the TagFormats table and reads both answers straight from its widgets, so
 * no second copy of the choice can fall out of step. OK goes through accept(), which checks the
 * same trimmed text that module() hands to the caller.
 */
#include "gui/imagemap/TagExportDialog.h"

#include "gui/base/QtText.h"
#include "gui/base/Seams.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

namespace velmira::gui {

TagExportDialog::TagExportDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("tagExportDialog"));
    setWindowTitle(QStringLiteral("Export PLC tags"));

    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("tagFormat"));
    // The visible text joins name and contents, but the item data carries the name alone, which
    // format() turns back into a TagFormat.
    for (const TagFormatInfo& info : TagFormats)
        m_format->addItem(fromUtf8(info.name) + QStringLiteral(": ") + fromUtf8(info.contents), fromUtf8(info.name));
    m_module = new QLineEdit(QString::fromUtf8(DefaultModuleName.data(), qsizetype(DefaultModuleName.size())), this);
    m_module->setObjectName(QStringLiteral("moduleName"));

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Format:"), m_format);
    layout->addRow(QStringLiteral("Module name:"), m_module);
    layout->addRow(box);
    connect(box, &QDialogButtonBox::accepted, this, &TagExportDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &TagExportDialog::reject);
}

TagFormat TagExportDialog::format() const
{
    // With no item selected the data is an empty string; a name that matches no format gives Csv.
    return tagFormatOf(m_format->currentData().toString().toStdString()).value_or(TagFormat::Csv);
}

std::string TagExportDialog::module() const
{
    return m_module->text().trimmed().toStdString();
}

void TagExportDialog::accept()
{
    if (Status checked = checkModuleName(module()); !checked) {
        messageBoxes().showError(this, QString::fromStdString(checked.error().message()));
        // Leaving without QDialog::accept() keeps the typed text there to be corrected.
        return;
    }
    QDialog::accept();
}

} // namespace velmira::gui
