// The baselines for bench/startup.sh: a bare Qt Widgets program that shows one empty window of the main
// window's size and quits right after its first paint, exactly as velmira_first_paint does. With
// --one-label the window shows one line of text, so the font system starts as in any window with text:
// the floor under every window that writes something.
#include "ExitAfterFirstPaint.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(565, 257);
    if (argc > 1 && std::strcmp(argv[1], "--one-label") == 0) {
        auto* label = new QLabel(QStringLiteral("Step 1"), &window);
        label->move(16, 47);
        label->adjustSize();
    }
    window.installEventFilter(new ExitAfterFirstPaint(&window));
    window.show();
    return QApplication::exec();
}
