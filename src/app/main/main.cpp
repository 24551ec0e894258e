// Pelmora: mean-variance analysis of long-only portfolios. Its settings live in Pelmora.ini; the
// command line names at most a workbook to import (pelmora --help).
#include "app/CommandLine.h"
#include "app/StartUp.h"

int main(int argc, char** argv)
{
    if (pelmora::AsksForInformation(argc, argv))
        return pelmora::AnswerInformation(argc, argv);
    pelmora::TPelmoraApplication app(argc, argv);
    return pelmora::RunPelmora(app);
}
