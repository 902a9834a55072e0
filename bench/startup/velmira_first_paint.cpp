// velmira as shipped, except that it quits right after the main window's first
// paint, so bench/startup.sh can time the cold start up to the first visible frame.
#include "ExitAfterFirstPaint.h"
#include "gui/app/Program.h"

#include <QWidget>

int main(int argc, char** argv)
{
    return velmira::gui::runProgram(
        argc, argv, [](QWidget& window) { window.installEventFilter(new ExitAfterFirstPaint(&window)); });
}
