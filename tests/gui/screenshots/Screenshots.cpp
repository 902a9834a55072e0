// Renders the pictures of the README: the main window with the example
// project open, and the byte map of its sent frames. Not a test; run through
// scripts/screenshots.sh, which starts it on a virtual X display so the
// pictures show the fonts and style of a desktop.
#include "TestSupport.h"
#include "core/base/Comon.h"
#include "gui/app/GuiApplication.h"
#include "gui/app/GuiWindows.h"
#include "gui/app/UVudezediFirmWare.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using namespace velmira;

namespace {

bool save(QWidget* window, const QString& path)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    QTest::qWait(200); // let the style and fonts settle
    const bool saved = window->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    gui::GuiApplication app(argc, argv);
    gui::setApplicationTitle();
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));

    // A workspace holding the example project, restored at start-up.
    QTemporaryDir exe;
    const QDir example(QStringLiteral(VELMIRA_EXAMPLES "/Line1"));
    for (const auto& name : example.entryList(QDir::Files))
        test::writeFile(exe.filePath(QStringLiteral("PROJECTS/Line1/") + name), test::readFile(example.filePath(name)));
    test::writeFile(exe.filePath(QStringLiteral("Velmira_R2OruzoDuzIZ.ini")), "[lastproj]\nprojectname=/Line1\n");
    test::RecordingMessageBoxes boxes;

    Workspace workspace;
    workspace.ExeDir = exe.path().toStdString();
    gui::AppWindows windows;
    const auto main = gui::createWindows(workspace, windows);

    bool ok = save(main.get(), output.filePath(QStringLiteral("main-window.png")));
    windows.senInfo->show();
    if (auto* frames = windows.senInfo->findChild<QListWidget*>(QStringLiteral("ListBox1"));
        frames && frames->count() > 0)
        frames->setCurrentRow(0);
    ok = save(windows.senInfo, output.filePath(QStringLiteral("byte-map.png"))) && ok;
    if (!boxes.errors.isEmpty() || !boxes.messages.isEmpty()) {
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable((boxes.errors + boxes.messages).join(u'\n')));
        return 1;
    }
    return ok ? 0 : 1;
}
