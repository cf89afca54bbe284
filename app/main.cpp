// The program's composition root: the app opens on the main screen.

#include "app/CommandLine.h"
#include "screens/main/ViewController.h"

int main(int argc, char** argv)
{
    return nimbrel::runCommandLine(argc, argv,
        [](nimbrel::ScreenContext const& context) { return std::make_shared<nimbrel::ViewController>(context); });
}
