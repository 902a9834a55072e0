// The baseline for bench/startup.sh: a bare Qt Widgets program that shows one empty window of the main
// window's size and quits right after its first paint, exactly as velmira_first_paint does.
#include "ExitAfterFirstPaint.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(565, 257);
    window.installEventFilter(new ExitAfterFirstPaint(&window));
    window.show();
    return QApplication::exec();
}
