#include "app/CommandLine.h"

int main(int argc, char** argv)
{
    return nimbrel::runCommandLine(argc, argv);
}
