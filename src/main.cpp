/*
 * Hands the command line to RunRavelo and returns its result as exit status.
 */
#include "app/qt/RaveloApp.h"

int main(int argc, char** argv) { return ravelo::RunRavelo(argc, argv); }
