// CommunicationDialog, the "SET COMMUNICATION" dialog: edits the converter's EtherNet/IP
// settings and the CAN bit rate kept in the project's pargen.xml.
//
// The dialog is created once and reloads the document from the workspace's
// communicationPath at every showing. It only binds widgets: reading, checking and
// writing go through documents/CommunicationSettings.h, and every failure (a malformed file,
// a failing check, a failed save) is shown in the error message box while the
// dialog stays open with the user's entries. Cancel asks before dropping
// changed fields; the window's place is kept in the settings file.
#pragma once

#include "core/documents/CommunicationSettings.h"

#include <QDialog>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace velmira {
struct Workspace;
}

namespace velmira::gui {

class CommunicationDialog : public QDialog
{
    Q_OBJECT

public:
    CommunicationDialog(velmira::Workspace& workspace, QWidget* parent);

    // Puts every field to its default, then reads the document over them.
    void prepareToShow();

    // Shows the first failing check's message; true when every check passes.
    bool validateEntries();
    // True when a field differs from what the showing put there.
    bool hasChanges() const;
    // Cancel, Escape and the close box: with changes, ask before dropping them.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void okClicked();
    void showSettings(const CommunicationSettings& settings);
    CommunicationSettings enteredSettings() const;
    QStringList fieldTexts() const;

    velmira::Workspace& m_workspace;
    // Set when the last opening could not read the file: OK then refuses to write over it.
    std::optional<std::string> m_loadError;
    QStringList m_shownFields; // every field as the showing left it

    QLineEdit* m_address1 = nullptr;
    QLineEdit* m_address2 = nullptr;
    QLineEdit* m_address3 = nullptr;
    QLineEdit* m_address4 = nullptr;
    QLineEdit* m_mask1 = nullptr;
    QLineEdit* m_mask2 = nullptr;
    QLineEdit* m_mask3 = nullptr;
    QLineEdit* m_mask4 = nullptr;
    QCheckBox* m_gatewayEnabled = nullptr;
    QLineEdit* m_gateway1 = nullptr;
    QLineEdit* m_gateway2 = nullptr;
    QLineEdit* m_gateway3 = nullptr;
    QLineEdit* m_gateway4 = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_inputSize = nullptr;
    QLineEdit* m_outputSize = nullptr;
    QCheckBox* m_pollEnabled = nullptr;
    QLineEdit* m_pollByte = nullptr;
    QComboBox* m_bitRate = nullptr;

    // Each setting's field, bound by the member of CommunicationSettings it shows.
    struct TextField
    {
        std::string CommunicationSettings::*member;
        QLineEdit* field;
    };
    struct FlagField
    {
        bool CommunicationSettings::*member;
        QCheckBox* field;
    };
    std::vector<TextField> m_textFields;
    std::vector<FlagField> m_flagFields;
    QPushButton* m_okButton = nullptr;     // OK
    QPushButton* m_cancelButton = nullptr; // Cancel
};

} // namespace velmira::gui
