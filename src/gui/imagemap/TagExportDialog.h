// The small dialog "Export PLC tags…" asks first: the format of the tag file
// and the name of the PLC's generic module the tags alias. OK refuses a
// module name that breaks the tag rules, naming them, and stays open.
#pragma once

#include "core/exchange/TagExport.h"

#include <QDialog>
#include <string>

class QComboBox;
class QLineEdit;

namespace velmira::gui {

class TagExportDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TagExportDialog(QWidget* parent);

    TagFormat format() const;
    std::string module() const;

    QComboBox* formatBox() const { return m_format; }
    QLineEdit* moduleEdit() const { return m_module; }

    void accept() override;

private:
    QComboBox* m_format = nullptr;
    QLineEdit* m_module = nullptr;
};

} // namespace velmira::gui
