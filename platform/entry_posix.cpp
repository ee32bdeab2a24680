/*
 * Passes the arguments on untouched; toolMain's result becomes the exit status.
 */
#include "entry.h"

int main(int argc, char* argv[])
{
    return toolMain(argc, argv);
}
