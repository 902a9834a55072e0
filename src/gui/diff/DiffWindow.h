// The window "Compare with…" opens: what changes on the device from another
// project or image folder to the open project, line for line as
// `velmira-cli diff` prints it. Headings are bold; differences that do not
// change the device are grey. It only shows what core compared.
#pragma once

#include "core/diff/FolderDiff.h"

#include <QDialog>

class QLabel;
class QListWidget;

namespace velmira::gui {

class DiffWindow : public QDialog
{
    Q_OBJECT
public:
    explicit DiffWindow(QWidget* parent);

    // Replaces the lines shown with those of `diff`.
    void showDiff(const FolderDiff& diff);

    QListWidget* lines() const { return m_lines; }
    QLabel* summary() const { return m_summary; }

private:
    QListWidget* m_lines = nullptr;
    QLabel* m_summary = nullptr;
};

} // namespace velmira::gui
