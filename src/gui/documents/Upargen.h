// TFpargen, the "SET COMMUNICATION" dialog: edits the converter's EtherNet/IP
// settings and the CAN bit rate kept in the project's pargen.xml.
//
// The dialog is created once and reloads the document from the workspace's
// ParGenPath at every showing. It only binds widgets: reading, checking and
// writing go through documents/ParGen.h, and every failure (a malformed file,
// a failing check, a failed save) is shown in the error message box while the
// dialog stays open with the user's entries.
#pragma once

#include "core/documents/ParGen.h"

#include <QDialog>
#include <array>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace velmira {
struct Workspace;
}

namespace velmira::gui {

class TFpargen : public QDialog
{
    Q_OBJECT

public:
    TFpargen(velmira::Workspace& workspace, QWidget* parent);

    // Puts every field to its default, then reads the document over them.
    void FormShow();

    // Shows the first failing check's message; true when every check passes.
    bool Controllo_Dati();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void BitBtn1Click();
    void showSettings(const ParGen& settings);
    ParGen enteredSettings() const;

    velmira::Workspace& m_workspace;
    // Set when the last opening could not read the file: OK then refuses to write over it.
    std::optional<std::string> m_loadError;

    QLineEdit* E_IP1 = nullptr;
    QLineEdit* E_IP2 = nullptr;
    QLineEdit* E_IP3 = nullptr;
    QLineEdit* E_IP4 = nullptr;
    QLineEdit* E_SM1 = nullptr;
    QLineEdit* E_SM2 = nullptr;
    QLineEdit* E_SM3 = nullptr;
    QLineEdit* E_SM4 = nullptr;
    QCheckBox* CB_EN_GAT = nullptr;
    QLineEdit* E_GAT1 = nullptr;
    QLineEdit* E_GAT2 = nullptr;
    QLineEdit* E_GAT3 = nullptr;
    QLineEdit* E_GAT4 = nullptr;
    QLineEdit* E_PORT = nullptr;
    QLineEdit* E_NumByte_IN = nullptr;
    QLineEdit* E_NumByte_OUT = nullptr;
    QCheckBox* CB_EtherNetIP_En_CAN_Polls = nullptr;
    QLineEdit* E_EtherNetIP_CAN_Polls = nullptr;
    QComboBox* CB_CAN_Baud = nullptr;

    // The field of each setting, in the order of ParGenSettings.
    std::array<QWidget*, ParGenSettings.size()> m_fields{};
    QPushButton* BitBtn1 = nullptr; // OK
    QPushButton* BitBtn2 = nullptr; // Cancel
};

} // namespace velmira::gui
