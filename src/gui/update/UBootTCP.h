// The update dialog: takes the device address, checks with an echo that a
// device answers there, lets the user choose the update options and runs the
// device updater. It lives for the whole run and keeps its fields and check
// boxes between showings.
#pragma once

#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmira {
struct Workspace;
}

namespace velmira::gui {

class TFBootTCP : public QDialog
{
    Q_OBJECT

public:
    explicit TFBootTCP(velmira::Workspace& workspace, QWidget* parent = nullptr);

    // Handlers, named after the control and the event they serve.
    void FormShow();
    void LbButton1Click(); // Ping
    void LbButton2Click(); // Next
    void LbButton4Click(); // Execute update firmware

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The four fields joined with dots, exactly as they stand.
    QString addressText() const;
    void showPingOutcome(const QString& text, const QColor& colour);

    velmira::Workspace& m_workspace;

    int ping_ = 0;            // last echo: 0 none yet, 1 reply, 2 no reply
    bool Esegui_Ping = false; // a successful echo happened in this showing

    QLabel* Label1;
    QLineEdit* E_IP1;
    QLabel* Label2;
    QLineEdit* E_IP2;
    QLabel* Label3;
    QLineEdit* E_IP3;
    QLabel* Label4;
    QLineEdit* E_IP4;
    QLabel* Label5;
    QPushButton* LbButton1;
    QLabel* LPing;
    QPushButton* LbButton3;
    QPushButton* LbButton2;

    QFrame* Panel1;
    QLabel* Label7;
    QCheckBox* CB_Firm;
    QCheckBox* CB_RFirm;
    QCheckBox* CB_Proj;
    QCheckBox* CB_RProj;
    QPushButton* LbButton4;
};

} // namespace velmira::gui
