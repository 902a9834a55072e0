/*
 * Throws exceptions from button handlers and checks that their text ends in a recorded message box
 * instead of stopping the program. The buttons are clicked through the event system, so the
 * exception passes through the application object's event delivery. Control characters must arrive
 * as visible escapes, while line breaks in a message stay.
 */
#include "TestSupport.h"
#include "gui/app/Application.h"
#include "gui/base/Seams.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

using namespace velmira::gui;

class TestErrorHandler : public QObject
{
    Q_OBJECT

private slots:
    void errorInACommandIsShownAndTheLoopGoesOn()
    {
        velmira::test::RecordingMessageBoxes boxes;
        QPushButton button;
        int runs = 0;
        connect(&button, &QPushButton::clicked, this, [&runs] {
            ++runs;
            throw std::runtime_error("Send_Frame.xml: row 3: Dimension \"two\" is not a number");
        });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::LeftButton);
        // The second click shows that the first exception left the button and its connection
        // working.
        QCOMPARE(runs, 2);
        QCOMPARE(boxes.errors,
                 QStringList(2, QStringLiteral("Send_Frame.xml: row 3: Dimension \"two\" is not a number")));

        // Queued work still runs afterwards.
        bool later = false;
        QTimer::singleShot(0, this, [&later] { later = true; });
        QTRY_VERIFY(later);
    }

    // A value of a document reaches the box with its control characters shown, as on the command line.
    void controlCharactersInMessagesAreShownAsEscapes()
    {
        velmira::test::RecordingMessageBoxes boxes;
        QPushButton button;
        connect(&button, &QPushButton::clicked, this,
                [] { throw std::runtime_error("Cob_Id \"\x1B]0;PWNED\x07\x1B[2J\xC2\x9B\" is not a number"); });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        messageBoxes().showMessage(nullptr, QStringLiteral("two\nlines \u0007"));
        QCOMPARE(boxes.errors,
                 QStringList(QStringLiteral("Cob_Id \"\\x1B]0;PWNED\\x07\\x1B[2J\\u009B\" is not a number")));
        QCOMPARE(boxes.messages, QStringList(QStringLiteral("two\nlines \\x07")));
    }

    void applicationTitle()
    {
        setApplicationTitle();
        QCOMPARE(QApplication::applicationName(), QStringLiteral("Firmware Velmira"));
    }
};

int main(int argc, char** argv)
{
    // Written out instead of QTEST_MAIN, which would create a plain QApplication rather than the
    // GuiApplication tested here.
    GuiApplication app(argc, argv);
    TestErrorHandler test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_errorhandler.moc"
