// Pelmora: mean-variance analysis of long-only portfolios. The program reads no command-line
// options of its own; its settings live in Pelmora.ini.
#include "app/StartUp.h"

int main(int argc, char** argv)
{
    pelmora::TPelmoraApplication app(argc, argv);
    return pelmora::RunPelmora(app);
}
