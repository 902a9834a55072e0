/*
 * Hands the command line to runProgram() and returns its exit status.
 */
#include "gui/app/Program.h"

int main(int argc, char** argv)
{
    return velmira::gui::runProgram(argc, argv);
}
