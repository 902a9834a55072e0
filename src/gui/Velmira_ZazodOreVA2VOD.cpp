/*
 * Hands the process arguments to runProgram and returns its exit code.
 */
#include "gui/app/GuiMain.h"

int main(int argc, char** argv)
{
    return velmira::gui::runProgram(argc, argv);
}
