// Renders the pictures of the README: the main window with the example
// project Machine1 open, the byte map of its sent frames, the image map of
// its received frames, the guide F1 shows, the received frames' table and the same table with a Cob-ID being
// typed. Not a test; run through scripts/screenshots.sh, which starts it on a virtual X display so the pictures
// show the fonts and style of a desktop.
#include "TestSupport.h"
#include "core/base/Workspace.h"
#include "gui/app/Application.h"
#include "gui/app/GuideDialog.h"
#include "gui/app/MainWindow.h"
#include "gui/app/Windows.h"
#include "gui/documents/ByteMapDialog.h"
#include "gui/documents/FrameTableDialog.h"
#include "gui/documents/FrameTableView.h"
#include "gui/imagemap/ImageMapView.h"
#include "gui/imagemap/ImageMapWindow.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using namespace velmira;

namespace {

// The window as a desktop shows it: its content under a plain caption bar,
// since a virtual display without a window manager draws no frames.
QImage withCaption(QWidget* window)
{
    const QPixmap content = window->grab();
    const int bar = QFontMetrics(window->font()).height() + 10;
    QImage picture(content.width(), content.height() + bar, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, content.width(), bar, QColor(64, 64, 72));
    painter.setPen(Qt::white);
    painter.setFont(window->font());
    painter.drawText(QRect(8, 0, content.width() - 16, bar), Qt::AlignVCenter | Qt::AlignLeft, window->windowTitle());
    painter.drawPixmap(0, bar, content);
    return picture;
}

bool save(QWidget* window, const QString& path)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    QTest::qWait(200); // let the style and fonts settle
    const bool saved = withCaption(window).save(path);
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
    const QDir example(QStringLiteral(VELMIRA_EXAMPLES "/Machine1"));
    for (const auto& name : example.entryList(QDir::Files))
        test::writeFile(exe.filePath(QStringLiteral("PROJECTS/Machine1/") + name),
                        test::readFile(example.filePath(name)));
    test::writeFile(exe.filePath(QStringLiteral("Velmira_R2OruzoDuzIZ.ini")), "[lastproj]\nprojectname=/Machine1\n");
    test::RecordingMessageBoxes boxes;

    Workspace workspace;
    workspace.executableDir = exe.path().toStdString();
    gui::AppWindows windows;
    const auto main = gui::createWindows(workspace, windows);

    bool ok = save(main.get(), output.filePath(QStringLiteral("main-window.png")));
    main->showGuide();
    ok = save(main->guide(), output.filePath(QStringLiteral("guide.png"))) && ok;
    main->guide()->hide();
    windows.receivedFrames->show();
    ok = save(windows.receivedFrames, output.filePath(QStringLiteral("frame-table.png"))) && ok;
    windows.receivedFrames->hide();
    // The received frames with a Cob-ID being typed: the bottom bar tells how it reads.
    if (auto* frames = qobject_cast<gui::FrameTableDialog*>(windows.receivedFrames)) {
        frames->show();
        auto* grid = frames->findChild<gui::FrameTableView*>(QStringLiteral("sga"));
        const QModelIndex cell = frames->model()->index(1, 0);
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        if (auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(cell)))
            editor->setText(QStringLiteral("181"));
        ok = save(frames, output.filePath(QStringLiteral("cob-id-reading.png"))) && ok;
        grid->discardOpenEditor();
        frames->hide();
    }
    windows.sentMap->show();
    if (auto* frames = windows.sentMap->findChild<QListWidget*>(QStringLiteral("ListBox1"));
        frames && frames->count() > 0)
        frames->setCurrentRow(0);
    ok = save(windows.sentMap, output.filePath(QStringLiteral("byte-map.png"))) && ok;
    auto* received = qobject_cast<gui::ByteMapDialog*>(windows.receivedMap);
    if (received) {
        received->show();
        received->showImageMap();
        // Show the whole image and its legend: drop the empty space below it.
        auto* imageMap = qobject_cast<gui::ImageMapWindow*>(received->imageMapWindow());
        if (auto* scroll = imageMap ? imageMap->findChild<QScrollArea*>() : nullptr) {
            QTest::qWait(50);
            const int around = imageMap->height() - scroll->viewport()->height();
            imageMap->resize(imageMap->width(), imageMap->view()->height() + around);
        }
    }
    ok = received && save(received->imageMapWindow(), output.filePath(QStringLiteral("image-map.png"))) && ok;
    if (!boxes.errors.isEmpty() || !boxes.messages.isEmpty()) {
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable((boxes.errors + boxes.messages).join(u'\n')));
        return 1;
    }
    return ok ? 0 : 1;
}
