/*
 * Entry point: hands the arguments to run_program and returns its status.
 */
#include "cli/command_line.h"

int main(int argc, char** argv) { return sb::run_program(argc, argv); }
